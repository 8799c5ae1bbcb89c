#include "databinder.h"

#include "data/table.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Caps what can be typed in a plain text edit.
void capText(QPlainTextEdit *edit, int maxChars)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxChars] {
        const QString text = edit->toPlainText();
        if (text.size() > maxChars) {
            QTextCursor cursor = edit->textCursor();
            const int pos = std::min<int>(cursor.position(), maxChars);
            edit->setPlainText(text.left(maxChars));
            cursor = edit->textCursor();
            cursor.setPosition(pos);
            edit->setTextCursor(cursor);
        }
    });
}
} // namespace

void DataBinder::bind(QLineEdit *edit, const QString &field)
{
    m_links.append({edit, field, 0});
}

void DataBinder::bind(QPlainTextEdit *edit, const QString &field, int maxChars)
{
    m_links.append({edit, field, maxChars});
    if (maxChars > 0)
        capText(edit, maxChars);
}

void DataBinder::applyWidths()
{
    for (const Link &link : m_links) {
        if (auto *edit = qobject_cast<QLineEdit *>(link.widget)) {
            const int width = m_table.fieldWidth(link.field);
            if (width > 0 && edit->inputMask().isEmpty())
                edit->setMaxLength(width);
        }
    }
}

void DataBinder::load()
{
    for (const Link &link : m_links) {
        const QString text = m_table.isOpen() ? m_table.text(link.field) : QString();
        if (auto *edit = qobject_cast<QLineEdit *>(link.widget))
            edit->setText(text);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
            memo->setPlainText(text);
    }
}

void DataBinder::store()
{
    for (const Link &link : m_links) {
        if (auto *edit = qobject_cast<QLineEdit *>(link.widget))
            m_table.setValue(link.field, edit->text());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
            m_table.setValue(link.field, memo->toPlainText());
    }
}

void DataBinder::setReadOnly(bool readOnly)
{
    for (const Link &link : m_links) {
        if (auto *edit = qobject_cast<QLineEdit *>(link.widget))
            edit->setReadOnly(readOnly);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
            memo->setReadOnly(readOnly);
    }
}
