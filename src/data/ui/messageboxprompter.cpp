/*
 * Implements Prompter with Qt dialogs. showBox() maps Icon and Buttons to a QMessageBox and its
 * result to an Answer. showError() adds a details button, and inputQuery() asks for a line of
 * text. Each dialog runs modally with exec() and is parented to the active modal widget, else the
 * active window, else the fallback parent.
 */
#include "messageboxprompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

QWidget *MessageBoxPrompter::parentWidget() const
{
    // Parenting to the topmost modal dialog keeps the new box above it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_parent;
}

Prompter::Answer MessageBoxPrompter::showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(icon == Icon::Stop           ? QMessageBox::Critical
                : icon == Icon::Question     ? QMessageBox::Question
                : icon == Icon::Information  ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
    // Yes is the default, and Escape gives Cancel.
    if (buttons == Buttons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        const int chosen = box.exec();
        // Any result other than Yes or No, such as the box closed with Escape, becomes Cancel.
        return chosen == QMessageBox::Yes ? Answer::Yes : chosen == QMessageBox::No ? Answer::No : Answer::Cancel;
    }
    // Any Buttons value other than Ok and YesNoCancel makes a Yes/No box. YesNo defaults to Yes,
    // and the others default to No.
    if (buttons != Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        // Escape maps to No, so only an explicit Yes gives Answer::Yes.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // An Ok box always answers Ok, however it was closed.
    return Answer::Ok;
}

void MessageBoxPrompter::showError(const QString &text, const QString &details)
{
    // Empty details, or details equal to the message, show the plain error with no details button.
    if (details.isEmpty() || details == text) {
        showError(text);
        return;
    }
    QMessageBox box(parentWidget());
    box.setWindowTitle(QStringLiteral("Zelvarin"));
    box.setIcon(QMessageBox::Critical);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    // A button of its own: the technical text, for whoever supports the office.
    QPushButton *more = box.addButton(QStringLiteral("Detalhes"), QMessageBox::ActionRole);
    // Removes the box's own connection to the button's clicked signal, leaving the lambda below as
    // its only handler.
    more->disconnect(); // does not close the box
    QObject::connect(more, &QPushButton::clicked, &box, [&box, more, details] {
        // Created on the first click, and the button is then disabled so the text is added only
        // once. It goes in a new row spanning the box's grid layout when the layout is a grid;
        // otherwise it is only parented to the box.
        auto *shown = new QPlainTextEdit(details, &box);
        shown->setReadOnly(true);
        shown->setMinimumSize(480, 160);
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
            grid->addWidget(shown, grid->rowCount(), 0, 1, grid->columnCount());
        more->setEnabled(false);
    });
    box.exec();
}

bool MessageBoxPrompter::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog(parentWidget());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // The caret after the text, nothing selected: the box opens with what was
    // typed so far and the next keys go on from it.
    QTimer::singleShot(0, &dialog, [&dialog] {
        // Deferred so the dialog has built and shown its line edit. findChild reaches the edit,
        // which QInputDialog does not expose.
        if (auto *edit = dialog.findChild<QLineEdit *>()) {
            edit->deselect();
            edit->end(false);
        }
    });
    // On cancel, `value` keeps what the caller passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}
