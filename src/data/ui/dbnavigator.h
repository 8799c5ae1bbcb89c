#pragma once

#include <QWidget>

#include <functional>

class QToolButton;
class Table;

// First, previous, next and last row of a table.
class DBNavigator : public QWidget
{
public:
    explicit DBNavigator(QWidget *parent = nullptr);
    // `moved` runs after every move (to show the new row).
    void setTable(Table *table, std::function<void()> moved);
    void updateButtons();

    QToolButton *firstButton() const { return m_first; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

private:
    void move(bool (Table::*step)());

    Table *m_table = nullptr;
    std::function<void()> m_moved;
    QToolButton *m_first;
    QToolButton *m_prior;
    QToolButton *m_next;
    QToolButton *m_last;
};
