/*
 * Builds and drives combo boxes over a code/description model. Entries are shown by their
 * description and identified by the code in column 0.
 */
#include "lookupbox.h"

#include "data/ui/foldedkeysearch.h"

#include <QAbstractItemModel>
#include <QComboBox>

QComboBox *lookupBox(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setModel(model);
    // Column 1, the description, is what the box shows and what FoldedKeySearch matches.
    box->setModelColumn(1);
    box->setMaxVisibleItems(8);
    box->setMinimumWidth(280);
    box->setCurrentIndex(0);
    FoldedKeySearch::install(box);
    return box;
}

bool chooseCode(QComboBox *box, const QString &code)
{
    auto *model = box->model();
    // Every row is fetched before the search, so a code beyond the loaded rows is still found.
    // Returns false when no row holds the code, leaving the choice unchanged.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->index(i, 0).data().toString() == code) {
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QString chosenCode(const QComboBox *box)
{
    const int i = box->currentIndex();
    // No current index counts as the empty entry.
    if (i < 0)
        return QStringLiteral("000000");
    return box->model()->index(i, 0).data().toString();
}
