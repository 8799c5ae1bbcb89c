/*
 * Four tool buttons step the bound Table to its first, previous, next or last row. Each button
 * calls move() with a Table member function. Moves happen only while the table is open and
 * browsing. After a move, the caller's callback shows the new row and the buttons are enabled
 * again according to bof() and eof().
 */
#include "dbnavigator.h"

#include "data/table.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto make = [&](QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        // The buttons take no focus, so a click does not pull the focus out of the field being
        // typed.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        return b;
    };
    m_first = make(QStyle::SP_MediaSkipBackward, QStringLiteral("Primeiro"));
    m_prior = make(QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"));
    m_next = make(QStyle::SP_MediaSeekForward, QStringLiteral("Próximo"));
    m_last = make(QStyle::SP_MediaSkipForward, QStringLiteral("Último"));
    connect(m_first, &QToolButton::clicked, this, [this] { move(&Table::first); });
    connect(m_prior, &QToolButton::clicked, this, [this] { move(&Table::prior); });
    connect(m_next, &QToolButton::clicked, this, [this] { move(&Table::next); });
    connect(m_last, &QToolButton::clicked, this, [this] { move(&Table::last); });
}

void DBNavigator::setTable(Table *table, std::function<void()> moved)
{
    m_table = table;
    m_moved = std::move(moved);
    // The buttons reflect the new table at once. Call updateButtons() again after the table
    // changes by other means.
    updateButtons();
}

void DBNavigator::move(bool (Table::*step)())
{
    // Ignored when no table is set, when it is closed, or while a row is being inserted or edited.
    if (!m_table || !m_table->isOpen() || m_table->state() != Table::State::Browse)
        return;
    (m_table->*step)();
    if (m_moved)
        m_moved();
    updateButtons();
}

void DBNavigator::updateButtons()
{
    // While a record is being typed or edited, moving would drop it.
    const bool open = m_table && m_table->isOpen() && m_table->hasCurrentRow()
        && m_table->state() == Table::State::Browse;
    // At the first row both backward buttons are disabled, and at the last row both forward ones.
    // With no table, a closed table, no current row or a row being edited, all four are disabled;
    // `open` guards the dereference of m_table.
    m_first->setEnabled(open && !m_table->bof());
    m_prior->setEnabled(open && !m_table->bof());
    m_next->setEnabled(open && !m_table->eof());
    m_last->setEnabled(open && !m_table->eof());
}
