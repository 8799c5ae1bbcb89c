#include "messageboxprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

QWidget *MessageBoxPrompter::parentWidget() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_parent;
}

int MessageBoxPrompter::showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons)
{
    QMessageBox box(parentWidget());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(icon == Icon::Stop           ? QMessageBox::Critical
                : icon == Icon::Question     ? QMessageBox::Question
                : icon == Icon::Information  ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
    if (buttons != Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IdYes : IdNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IdOk;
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
        if (auto *edit = dialog.findChild<QLineEdit *>()) {
            edit->deselect();
            edit->end(false);
        }
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}
