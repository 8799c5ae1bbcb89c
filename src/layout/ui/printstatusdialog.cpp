#include "printstatusdialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrintStatusDialog::PrintStatusDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zelvarin - Status da impressão"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    statusLabel = new QLabel(this);
    statusLabel->setMinimumWidth(260);
    statusLabel->setAlignment(Qt::AlignCenter);
    cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(statusLabel);
    layout->addWidget(cancelButton, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cancelButton, &QPushButton::clicked, this, &PrintStatusDialog::reject);
}

void PrintStatusDialog::generating(int page)
{
    show(QStringLiteral("Gerando a página %1").arg(page));
}

void PrintStatusDialog::printing(int page)
{
    show(QStringLiteral("Imprimindo Página %p").replace(QStringLiteral("%p"), QString::number(page)));
}

void PrintStatusDialog::show(const QString &text)
{
    statusLabel->setText(text);
    if (!isVisible())
        QDialog::show();
    QCoreApplication::processEvents();
}

void PrintStatusDialog::reject()
{
    m_cancelled = true;
}
