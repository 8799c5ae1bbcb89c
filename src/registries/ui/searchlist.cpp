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

    listGrid = new QTableView(this);
    listGrid->setObjectName(QStringLiteral("listGrid"));
    listGrid->setModel(m_model);
    listGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    listGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    listGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listGrid->setTabKeyNavigation(false);
    listGrid->setWordWrap(false);
    listGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    listGrid->horizontalHeader()->setStretchLastSection(true);
    listGrid->horizontalHeader()->setHighlightSections(false);
    listGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    listGrid->verticalHeader()->setDefaultSectionSize(listGrid->fontMetrics().height() + 6);
    listGrid->verticalHeader()->setFixedWidth(14);
    listGrid->verticalHeader()->setHighlightSections(false);
    // The chosen row stays marked while the grid has no focus.
    QPalette grid = listGrid->palette();
    grid.setColor(QPalette::Inactive, QPalette::Highlight, grid.color(QPalette::Active, QPalette::Highlight));
    grid.setColor(QPalette::Inactive, QPalette::HighlightedText, grid.color(QPalette::Active, QPalette::HighlightedText));
    listGrid->setPalette(grid);
    applyRowShading(listGrid);

    orderLabel = new QLabel(QStringLiteral("Lista ordenada por descrição"), this);
    orderLabel->setObjectName(QStringLiteral("orderLabel"));

    okButton = new QPushButton(mnemonics ? QStringLiteral("&OK") : QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    okButton->setFocusPolicy(Qt::NoFocus);
    cancelButton = new QPushButton(mnemonics ? QStringLiteral("&Cancelar") : QStringLiteral("Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFocusPolicy(Qt::NoFocus);
    cancelButton->setAutoDefault(false);

    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);
    const QStringList panels{QStringLiteral("Digite a informação desejada para pesquisar"),
                             QStringLiteral("ENTER - CONFIRMAR"), QStringLiteral("ESC - CANCELAR")};
    for (int i = 0; i < panels.size(); ++i) {
        auto *panel = new QLabel(panels[i], statusLine);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusLine->addWidget(panel, i == 0 ? 1 : 0);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(orderLabel);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listGrid, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusLine);
    listGrid->setMinimumSize(620, 320);

    connect(okButton, &QPushButton::clicked, this, &SearchList::confirmChoice);
    connect(cancelButton, &QPushButton::clicked, this, &SearchList::cancelChoice);

    // startUp: a query that cannot run leaves the grid empty, silently.
    m_model->open();
    const auto &columns = m_model->setup().columns;
    for (int i = 0; i + 1 < columns.size(); ++i)
        listGrid->setColumnWidth(i, i == 0 ? 240 : 130);
    connect(listGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model->setIndicatorRow(current.row()); });
    if (m_model->rowCount() > 0)
        setCurrentRow(0);

    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    listGrid->setFocus();
}

SearchList::~SearchList() = default;

int SearchList::currentRow() const
{
    const QModelIndex current = listGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SearchList::setCurrentRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    listGrid->setCurrentIndex(index);
    listGrid->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    listGrid->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString SearchList::code() const
{
    const int row = currentRow();
    if (!m_confirmed || row < 0)
        return {};
    return m_model->value(row, m_model->setup().codeField).toString();
}

void SearchList::typeToSearch(QChar key)
{
    const bool searchable = (key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z') || (key >= u'a' && key <= u'z');
    if (!searchable)
        return;
    QString text(key);
    // Cancel leaves the typed character, and the search runs with it.
    m_prompter.inputQuery(QStringLiteral("Informe os dados"), m_model->setup().prompt, text);
    int row = -1;
    try {
        row = m_model->find(text);
    } catch (const DbError &) {
        return; // a failed search leaves the current row, silently
    }
    if (row >= 0)
        setCurrentRow(row);
    else
        m_prompter.message(QStringLiteral("Não encontrado"));
}

void SearchList::confirmChoice()
{
    m_confirmed = true;
    done(QDialog::Accepted);
}

void SearchList::cancelChoice()
{
    done(QDialog::Rejected);
}

void SearchList::windowClosing()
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
        cancelButton->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        okButton->click();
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
            okButton->click();
            return true;
        }
        if (c.toLower() == u'c') {
            cancelButton->click();
            return true;
        }
    }
    if (c.isPrint()) { // the grid's own search by letter never runs
        typeToSearch(c);
        return true;
    }
    return false;
}
