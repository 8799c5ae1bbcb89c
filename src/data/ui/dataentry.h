#pragma once

#include <QColor>
#include <QObject>
#include <QValidator>

class QWidget;
class QLineEdit;

// The keyboard and colour conventions of data-entry windows: ENTER moves the
// focus to the next control and is consumed (a focused push button is still
// pressed by it); an input field is light green while it has the focus and
// the tooltip colour otherwise.
class DataEntryConventions : public QObject
{
public:
    static QColor focusColour() { return QColor(193, 231, 191); }
    static QColor restColour();

    // Adopts every input field under `window` now; call adopt() for later ones.
    static DataEntryConventions *install(QWidget *window);
    void adopt(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DataEntryConventions(QWidget *window);
    QWidget *m_window;
};

bool isInputField(const QWidget *widget);
void moveFocusToNext(QWidget *from);

// Turns typed letters into upper case.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

void makeUpperCase(QLineEdit *edit);

// A field that comes prefilled with the start of its text ("REFERENTE A "):
// whenever it takes the focus, by ENTER, Tab or the mouse, the caret goes
// after the last character and nothing is selected, so typing continues it.
void keepCaretAtEnd(QLineEdit *edit);

// Each typed character shows as "#".
void setHashEcho(QLineEdit *edit);
