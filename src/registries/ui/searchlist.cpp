#include "searchlist.h"

#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/rowshading.h"
#include "registries/searchlistmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

SearchList::SearchList(const Database &db, Prompter &prompter, SearchListSetup setup, QWidget *parent)
    : WorkingDialog(parent), m_prompter(prompter)
{
    setWindowTitle(setup.title);
    const bool mnemonics = setup.mnemonics;
    m_model = new SearchListModel(db, std::move(setup), this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->verticalHeader()->setHighlightSections(false);
    // The chosen row stays marked while the grid has no focus.
    QPalette grid = DBGrid1->palette();
    grid.setColor(QPalette::Inactive, QPalette::Highlight, grid.color(QPalette::Active, QPalette::Highlight));
    grid.setColor(QPalette::Inactive, QPalette::HighlightedText, grid.color(QPalette::Active, QPalette::HighlightedText));
    DBGrid1->setPalette(grid);
    applyRowShading(DBGrid1);

    Label1 = new QLabel(QStringLiteral("Lista ordenada por descrição"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    BitBtn1 = new QPushButton(mnemonics ? QStringLiteral("&OK") : QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    BitBtn2 = new QPushButton(mnemonics ? QStringLiteral("&Cancelar") : QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    BitBtn2->setAutoDefault(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const QStringList panels{QStringLiteral("Digite a informação desejada para pesquisar"),
                             QStringLiteral("ENTER - CONFIRMAR"), QStringLiteral("ESC - CANCELAR")};
    for (int i = 0; i < panels.size(); ++i) {
        auto *panel = new QLabel(panels[i], StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar1->addWidget(panel, i == 0 ? 1 : 0);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    DBGrid1->setMinimumSize(620, 320);

    connect(BitBtn1, &QPushButton::clicked, this, &SearchList::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &SearchList::BitBtn2Click);

    // FormShow: a query that cannot run leaves the grid empty, silently.
    m_model->open();
    const auto &columns = m_model->setup().columns;
    for (int i = 0; i + 1 < columns.size(); ++i)
        DBGrid1->setColumnWidth(i, i == 0 ? 240 : 130);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model->setIndicatorRow(current.row()); });
    if (m_model->rowCount() > 0)
        setCurrentRow(0);

    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    DBGrid1->setFocus();
}

SearchList::~SearchList() = default;

int SearchList::currentRow() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SearchList::setCurrentRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    DBGrid1->setCurrentIndex(index);
    DBGrid1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGrid1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString SearchList::code() const
{
    const int row = currentRow();
    if (!m_confirmed || row < 0)
        return {};
    return m_model->value(row, m_model->setup().codeField).toString();
}

void SearchList::Edit1KeyPress(QChar key)
{
    const bool searchable = (key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z');
    if (!searchable)
        return;
    QString text(key);
    // Cancel leaves the typed character, and the search runs with it.
    m_prompter.inputQuery(QStringLiteral("Informe os dados"), m_model->setup().prompt, text);
    try {
        const int row = m_model->find(text);
        if (row >= 0)
            setCurrentRow(row);
    } catch (const DbError &) {
        // a failed search leaves the current row, silently
    }
}

void SearchList::BitBtn1Click()
{
    m_confirmed = true;
    done(QDialog::Accepted);
}

void SearchList::BitBtn2Click()
{
    done(QDialog::Rejected);
}

void SearchList::FormClose()
{
    if (!m_confirmed)
        m_model->close();
}

bool SearchList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        BitBtn2->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BitBtn1->click();
        return true;
    default:
        break;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    // In the services list a typed button letter presses the button first.
    if (m_model->setup().mnemonics) {
        if (c.toLower() == u'o') {
            BitBtn1->click();
            return true;
        }
        if (c.toLower() == u'c') {
            BitBtn2->click();
            return true;
        }
    }
    if (c.isPrint()) { // the grid's own search by letter never runs
        Edit1KeyPress(c);
        return true;
    }
    return false;
}
