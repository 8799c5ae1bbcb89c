#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class Table;

// How a field's value is shown in its control and read back from it.
struct ControlFormat
{
    // Text shown for a stored value; `editing` is true while the row is
    // inserted or edited.
    std::function<QString(const QVariant &value, bool editing)> show;
    // Value stored for the control's text (the shown text, blanks included,
    // for a masked edit); throws DbError when the text is refused.
    std::function<QVariant(const QString &text)> read;
};

// Binds edits to the fields of a table's current row: load() shows the row,
// store() writes the edits into the row being edited or inserted. Text
// controls accept no more than their field holds.
class DataBinder
{
public:
    explicit DataBinder(Table &table) : m_table(table) {}

    void bind(QLineEdit *edit, const QString &field, ControlFormat format = {});
    void bind(QPlainTextEdit *edit, const QString &field, int maxChars = 0);
    void bind(QComboBox *combo, const QString &field, ControlFormat format = {});

    void load();
    void store();
    // One control only (a field left, a value changed by the program).
    void load(QWidget *control);
    void store(QWidget *control);
    QString fieldOf(const QWidget *control) const;

    void setReadOnly(bool readOnly);
    // Applies the table's field widths (after the table is open).
    void applyWidths();

private:
    struct Link
    {
        QWidget *widget;
        QString field;
        int maxChars;
        ControlFormat format;
    };
    void loadLink(const Link &link);
    void storeLink(const Link &link);

    Table &m_table;
    QList<Link> m_links;
};
