#include "printstatusdialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrintStatusDialog::PrintStatusDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Status da impressão"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lbStatus = new QLabel(this);
    lbStatus->setMinimumWidth(260);
    lbStatus->setAlignment(Qt::AlignCenter);
    cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbStatus);
    layout->addWidget(cancelButton, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancelButton, &QPushButton::clicked, this, &PrintStatusDialog::reject);
}

void PrintStatusDialog::generating(int page)
{
    show(QStringLiteral("Generating page %p").replace(QStringLiteral("%p"), QString::number(page)));
}

void PrintStatusDialog::printing(int page)
{
    show(QStringLiteral("Imprimindo Página %p").replace(QStringLiteral("%p"), QString::number(page)));
}

void PrintStatusDialog::show(const QString &text)
{
    lbStatus->setText(text);
    if (!isVisible())
        QDialog::show();
    QCoreApplication::processEvents();
}

void PrintStatusDialog::reject()
{
    m_cancelled = true;
}
