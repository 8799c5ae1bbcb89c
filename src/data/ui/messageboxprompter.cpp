#include "messageboxprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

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
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IdYes : IdNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IdOk;
}

bool MessageBoxPrompter::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(parentWidget(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = typed;
    return ok;
}
