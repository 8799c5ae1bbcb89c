/*
 * Keeps a list of links between widgets and table fields and copies values both ways. loadLink()
 * shows the current row's value in a control. storeLink() reads the control, composes and checks
 * the text, converts it with the link's format and writes it with Table::setValue(). load() and
 * store() walk every link in bind order, and the single-control overloads match by widget pointer.
 * Length limits come from the memo cap set at bind time and from applyWidths(), which needs an
 * open table.
 */
#include "databinder.h"

#include "data/dberror.h"
#include "data/textcheck.h"

#include "data/table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
// Caps what can be typed in a plain text edit.
void capText(QPlainTextEdit *edit, int maxChars)
{
    // Runs after every change, so a paste that overflows is cut to maxChars. The caret stays where
    // it was, clamped to the new end: with the caret at 12 and a cap of 10 it ends at 10.
    // setPlainText emits textChanged again, but the text then fits, so the handler does not
    // repeat.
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

void DataBinder::bind(QLineEdit *edit, const QString &field, ControlFormat format)
{
    // Line edits get no character cap here; their length limit comes from applyWidths().
    m_links.append({edit, field, 0, std::move(format)});
}

void DataBinder::bind(QPlainTextEdit *edit, const QString &field, int maxChars)
{
    m_links.append({edit, field, maxChars, {}});
    // A cap of zero leaves the memo unlimited.
    if (maxChars > 0)
        capText(edit, maxChars);
}

void DataBinder::bind(QComboBox *combo, const QString &field, ControlFormat format)
{
    m_links.append({combo, field, 0, std::move(format)});
}

void DataBinder::applyWidths()
{
    for (const Link &link : m_links) {
        const int width = m_table.fieldWidth(link.field);
        if (width <= 0)
            continue;
        // Widths of zero or less are skipped. Masked edits keep the length their mask gives them,
        // and a combo without a line edit gets no limit.
        if (auto *edit = qobject_cast<QLineEdit *>(link.widget); edit && edit->inputMask().isEmpty())
            edit->setMaxLength(width);
        else if (auto *combo = qobject_cast<QComboBox *>(link.widget); combo && combo->lineEdit())
            combo->lineEdit()->setMaxLength(width);
    }
}

void DataBinder::loadLink(const Link &link)
{
    QString text;
    if (m_table.isOpen()) {
        // A format's show receives the raw value and whether the row is being inserted or edited.
        // Without show, the table's text for the field is used. A closed table clears the control.
        if (link.format.show)
            text = link.format.show(m_table.value(link.field), m_table.state() != Table::State::Browse);
        else
            text = m_table.text(link.field);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(link.widget))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
        memo->setPlainText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(link.widget)) {
        // The list highlights the record's own item, or none (a new record),
        // never the previous record's.
        combo->setCurrentIndex(combo->findText(text));
        // findText gives -1 when no item matches, which clears the choice. An editable combo still
        // shows the text itself.
        if (combo->isEditable())
            combo->setEditText(text);
    }
}

void DataBinder::storeLink(const Link &link)
{
    QString text;
    // For a masked edit with a read function, displayText keeps the mask's blank characters, as
    // ControlFormat::read expects.
    if (auto *edit = qobject_cast<QLineEdit *>(link.widget))
        text = link.format.read && !edit->inputMask().isEmpty() ? edit->displayText() : edit->text();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
        text = memo->toPlainText();
    else if (auto *combo = qobject_cast<QComboBox *>(link.widget))
        text = combo->currentText();
    // Messages name the field by its label on screen, when it has one.
    const QString name = link.widget->accessibleName().isEmpty() ? link.field : link.widget->accessibleName();
    // Stored composed; the printouts hold WinAnsi (Windows-1252) only.
    text = TextCheck::composed(text);
    // The checks run on the composed text: characters outside WinAnsi first, then control
    // characters. A surrogate is quoted together with its pair so the message shows the whole
    // character.
    if (const QChar c = TextCheck::unprintable(text); !c.isNull())
        throw DbError(QStringLiteral("O campo %1 não aceita o caractere '%2': use letras, números e a pontuação comum.")
                          .arg(name, c.isSurrogate() ? text.mid(text.indexOf(c), 2) : QString(c)));
    // Only a plain text edit may hold line breaks.
    refuseControlCharacters(name, text, qobject_cast<QPlainTextEdit *>(link.widget) != nullptr);
    QVariant value = text;
    if (link.format.read) {
        try {
            value = link.format.read(text);
        } catch (const DbError &error) {
            // Without a screen label, the read error passes on unchanged. With one, the message is
            // prefixed by the label and keeps its kind and details.
            if (link.widget->accessibleName().isEmpty())
                throw;
            throw DbError(QStringLiteral("%1: %2").arg(name, error.message()), error.kind(), error.details());
        }
    }
    // A throw anywhere above leaves this field unwritten. In store(), links bound earlier have
    // already been written by then.
    m_table.setValue(link.field, value);
}

void DataBinder::load()
{
    for (const Link &link : m_links)
        loadLink(link);
}

void DataBinder::store()
{
    for (const Link &link : m_links)
        storeLink(link);
}

void DataBinder::load(QWidget *control)
{
    for (const Link &link : m_links) {
        if (link.widget == control)
            loadLink(link);
    }
}

void DataBinder::store(QWidget *control)
{
    for (const Link &link : m_links) {
        if (link.widget == control)
            storeLink(link);
    }
}

QString DataBinder::fieldOf(const QWidget *control) const
{
    for (const Link &link : m_links) {
        if (link.widget == control)
            return link.field;
    }
    // Returns an empty string when the widget is not bound.
    return {};
}

void DataBinder::setReadOnly(bool readOnly)
{
    // A combo box without a line edit is left as it is, so its choice can still change.
    for (const Link &link : m_links) {
        if (auto *edit = qobject_cast<QLineEdit *>(link.widget))
            edit->setReadOnly(readOnly);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(link.widget))
            memo->setReadOnly(readOnly);
        else if (auto *combo = qobject_cast<QComboBox *>(link.widget); combo && combo->lineEdit())
            combo->lineEdit()->setReadOnly(readOnly);
    }
}
