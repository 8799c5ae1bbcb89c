#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class Table;

// Binds edits to the fields of a table's current row: load() shows the row,
// store() writes the edits into the row being edited or inserted. Text
// controls accept no more than their field holds.
class DataBinder
{
public:
    explicit DataBinder(Table &table) : m_table(table) {}

    void bind(QLineEdit *edit, const QString &field);
    void bind(QPlainTextEdit *edit, const QString &field, int maxChars = 0);

    void load();
    void store();
    void setReadOnly(bool readOnly);
    // Applies the table's field widths (after the table is open).
    void applyWidths();

private:
    struct Link
    {
        QWidget *widget;
        QString field;
        int maxChars;
    };
    Table &m_table;
    QList<Link> m_links;
};
