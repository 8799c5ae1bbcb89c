/*
 * Applies the data-entry conventions to a window's fields through one event filter. install()
 * adopts every input field found, and adopt() filters the field (and a combo's inner line edit)
 * and paints it. eventFilter() repaints on focus changes and turns ENTER into a move to the next
 * tab stop. Separate helpers add upper-case entry through a validator, a caret that goes to the
 * end on focus, and "#" echo.
 */
#include "dataentry.h"
#include "data/textcheck.h"

#include <algorithm>

#include <QTimer>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

bool isInputField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w);
}

namespace {
// Both the Base and Button roles are set, so editable and non-editable widgets alike change
// colour. An editable combo's line edit holds its own palette and is painted too.
void paintField(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        combo->lineEdit()->setPalette(p);
}
} // namespace

QColor DataEntryConventions::restColour()
{
    // Read from the application palette at each call, so it follows palette changes.
    return QApplication::palette().color(QPalette::ToolTipBase);
}

void moveFocusToNext(QWidget *from)
{
    QWidget *window = from->window();
    // Walks the focus chain from the widget after `from` and stops at the first one in the same
    // window that takes Tab focus, is visible and enabled, and has no focus proxy. Coming full
    // circle back to `from` means there is none, and the focus stays.
    QWidget *w = from->nextInFocusChain();
    while (w && w != from) {
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window)
            && w->isEnabled() && !w->focusProxy())
            break;
        w = w->nextInFocusChain();
    }
    if (w && w != from)
        w->setFocus(Qt::TabFocusReason);
}

DataEntryConventions::DataEntryConventions(QWidget *window) : QObject(window), m_window(window) {}

DataEntryConventions *DataEntryConventions::install(QWidget *window)
{
    auto *conventions = new DataEntryConventions(window);
    // findChildren searches recursively, so fields inside nested containers are found too.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (isInputField(w))
            conventions->adopt(w);
    }
    return conventions;
}

void DataEntryConventions::adopt(QWidget *field)
{
    field->installEventFilter(this);
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    // Painted at once in the colour that matches its current focus.
    paintField(field, field->hasFocus() ? focusColour() : restColour());
}

bool DataEntryConventions::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    // A combo box's own line edit reports through its combo box.
    QWidget *field = w;
    // Events of the combo's line edit are handled as the combo's, so the combo is the one painted
    // and the one focus moves on from.
    if (auto *combo = qobject_cast<QComboBox *>(w->parentWidget()); combo && combo->lineEdit() == w)
        field = combo;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // While the popup list is open, ENTER is left to the list so it can pick its item.
            if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->view() && combo->view()->isVisible())
                return false; // let an open list take its choice
            moveFocusToNext(field);
            // Consumed, so the field itself never sees ENTER.
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        // Returning false lets the widget's own focus handling run as well.
        paintField(field, focusColour());
        return false;
    case QEvent::FocusOut:
        paintField(field, restColour());
        return false;
    default:
        return false;
    }
}

QValidator::State UpperCaseValidator::validate(QString &input, int &pos) const
{
    // Composed as it is typed or pasted: "E" + U+0301 is one "É", as the
    // columns' widths count it.
    const qsizetype typed = input.size();
    input = TextCheck::composed(input.toUpper());
    // The caret moves back by as many characters as composing removed. For example, "E" then
    // U+0301 with the caret at 2 gives "É" of length 1 and the caret at 1. The result is clamped
    // at zero, and every input is Acceptable.
    pos = std::max(0, pos - int(typed - input.size()));
    return Acceptable;
}

void makeUpperCase(QLineEdit *edit)
{
    // The validator is owned by the edit.
    edit->setValidator(new UpperCaseValidator(edit));
}

namespace {
class CaretAtEnd : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            // This filter is installed only by keepCaretAtEnd() on a QLineEdit, which the static
            // cast relies on.
            auto *edit = static_cast<QLineEdit *>(watched);
            // After the edit's own focus handling, which selects all on Tab.
            QTimer::singleShot(0, edit, [edit] {
                edit->deselect();
                edit->end(false);
            });
        }
        return false;
    }
};
} // namespace

void keepCaretAtEnd(QLineEdit *edit)
{
    edit->installEventFilter(new CaretAtEnd(edit));
}

void setHashEcho(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The style-sheet property gives the echo character by its code; 35 is '#' in ASCII.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));
}
