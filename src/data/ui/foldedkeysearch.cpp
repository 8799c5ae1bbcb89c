/*
 * An event filter on a non-editable combo box that turns printable key presses into a prefix
 * search blind to accents and case. Keys that arrive within the application's keyboard input
 * interval add to one search text; a longer pause starts a new one.
 */
#include "foldedkeysearch.h"

#include "data/collation.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

FoldedKeySearch *FoldedKeySearch::install(QComboBox *box)
{
    auto *search = new FoldedKeySearch(box);
    box->installEventFilter(search);
    return search;
}

FoldedKeySearch::FoldedKeySearch(QComboBox *box) : QObject(box), m_box(box)
{
}

bool FoldedKeySearch::eventFilter(QObject *watched, QEvent *event)
{
    // Editable combos keep their own typing, and only the watched box's key presses are handled.
    if (watched != m_box || event->type() != QEvent::KeyPress || m_box->isEditable())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return false;
    // For example, typing "s" then "a" quickly searches "sa". A pause longer than the interval
    // followed by "u" searches "u" alone.
    if (!m_sinceLast.isValid() || m_sinceLast.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_sinceLast.start();
    if (m_typed.isEmpty() && text.at(0).isSpace())
        return false; // the space opens the list, as always
    m_typed += text;

    QAbstractItemModel *model = m_box->model();
    // All rows are fetched first, so a model that loads lazily is searched to its end.
    while (model->canFetchMore(m_box->rootModelIndex()))
        model->fetchMore(m_box->rootModelIndex());
    const QString wanted = Collation::folded(m_typed);
    for (int row = 0; row < m_box->count(); ++row) {
        if (Collation::folded(m_box->itemText(row)).startsWith(wanted)) {
            if (row != m_box->currentIndex()) {
                m_box->setCurrentIndex(row);
                // Emitted here because setCurrentIndex does not emit activated or textActivated,
                // which report a choice made by the user.
                emit m_box->activated(row);
                emit m_box->textActivated(m_box->itemText(row));
            }
            return true;
        }
    }
    // The key is consumed even without a match, so the combo's own search cannot move the choice.
    return true; // nothing begins so: the choice stays
}
