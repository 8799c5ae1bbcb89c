#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One field of a registry form, as data: the control (by its object name),
// the column it edits, the hint shown while it has the focus, the label on
// its left and its cell, and how it is typed. RegistryWindow::buildForm()
// makes, binds and places a whole table of them; the tab order follows the
// table.
struct FormField
{
    enum class Kind {
        Edit,        // a line edit
        Code,        // the record's code: read-only, beside the search button
        DisplayOnly, // read-only, bound to no column
        Choice,      // an editable combo box of `choices`
        Memo,        // four lines of text
    };
    enum class Format { Text, Masked, Date, Phone, Percent, Money, PaddedCode };

    const char *name = nullptr;
    QString column;
    QString hint;
    Kind kind = Kind::Edit;
    Format format = Format::Text;
    QString mask; // Format::Masked: an entry mask ("999.999.999-99;0;_")
    QString label;
    int section = 0;
    int row = 0;
    int col = 1;
    int span = 1;
    bool upperCase = false;
    int width = 0; // a fixed width in pixels; 0: as wide as the grid makes it
    QStringList choices;
    QString required; // the message when it is left blank; empty: optional

    static FormField edit(const char *name, const QString &column, const QString &hint)
    {
        return of(Kind::Edit, name, column, hint);
    }
    static FormField code(const char *name, const QString &column, const QString &hint)
    {
        return of(Kind::Code, name, column, hint);
    }
    static FormField displayOnly(const char *name, const QString &hint) { return of(Kind::DisplayOnly, name, {}, hint); }
    static FormField choice(const char *name, const QString &column, const QString &hint, QStringList items = {})
    {
        FormField f = of(Kind::Choice, name, column, hint);
        f.choices = std::move(items);
        return f;
    }
    static FormField memo(const char *name, const QString &column, const QString &hint)
    {
        return of(Kind::Memo, name, column, hint);
    }

    // In `section`, at (`row`, `col`) over `span` columns, `label` in the
    // cell on its left.
    FormField at(int inSection, int atRow, int atCol, const QString &withLabel = {}, int overColumns = 1) const
    {
        FormField f = *this;
        f.section = inSection;
        f.row = atRow;
        f.col = atCol;
        f.label = withLabel;
        f.span = overColumns;
        return f;
    }
    FormField upper() const
    {
        FormField f = *this;
        f.upperCase = true;
        return f;
    }
    FormField masked(const QString &entryMask) const
    {
        FormField f = *this;
        f.format = Format::Masked;
        f.mask = entryMask;
        return f;
    }
    FormField as(Format shown) const
    {
        FormField f = *this;
        f.format = shown;
        return f;
    }
    // Refused blank, in the table's order, before the window's own checks
    // (a masked field is blank without digits).
    FormField requiredAs(const QString &message) const
    {
        FormField f = *this;
        f.required = message;
        return f;
    }
    FormField fixedWidth(int pixels) const
    {
        FormField f = *this;
        f.width = pixels;
        return f;
    }

private:
    static FormField of(Kind kind, const char *name, const QString &column, const QString &hint)
    {
        FormField f;
        f.kind = kind;
        f.name = name;
        f.column = column;
        f.hint = hint;
        return f;
    }
};

// A captioned band of a registry form and how its grid's columns stretch.
struct FormSection
{
    QString caption;
    QList<QPair<int, int>> stretches; // column, factor
};
