#include "workingdialog.h"

#include "windowframe.h"

#include <QCloseEvent>

WorkingDialog::WorkingDialog(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWorkingWindowFlags(this);
}

void WorkingDialog::done(int result)
{
    if (!m_closeConfirmed && !canClose())
        return;
    m_closeConfirmed = false;
    windowClosing();
    QDialog::done(result);
}

void WorkingDialog::closeEvent(QCloseEvent *event)
{
    if (!canClose()) {
        event->ignore();
        return;
    }
    m_closeConfirmed = true;
    QDialog::closeEvent(event); // rejects, which runs done()
    m_closeConfirmed = false;
}

void WorkingDialog::showEvent(QShowEvent *event)
{
    if (!m_framed) {
        m_framed = true;
        fixSizeAndCenter(this);
    }
    QDialog::showEvent(event);
}
