#include "perioddialog.h"

#include "data/ui/dataentry.h"
#include "data/ui/dateedit.h"

#include <QLineEdit>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The strip across the top: silver to white, with the bold prompt.
class HeadingStrip : public QWidget
{
public:
    explicit HeadingStrip(QWidget *parent) : QWidget(parent) { setFixedHeight(32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(192, 192, 192));
        g.setColorAt(1, Qt::white);
        p.fillRect(rect(), g);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Informe o período"));
    }
};
} // namespace

PeriodDialog::PeriodDialog(QWidget *parent) : WorkingDialog(parent)
{
    setObjectName(QStringLiteral("periodDialog"));
    setWindowTitle(QStringLiteral("Zelvarin - Período"));
    fromEdit = new DateEdit(this);
    fromEdit->setObjectName(QStringLiteral("fromEdit"));
    toEdit = new DateEdit(this);
    toEdit->setObjectName(QStringLiteral("toEdit"));
    okButton = new QPushButton(QStringLiteral("Ok"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancelar"), this);
    okButton->setAutoDefault(true);
    cancelButton->setAutoDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("De"), fromEdit);
    form->addRow(QStringLiteral("Até"), toEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(new HeadingStrip(this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->addLayout(form);
    body->addLayout(buttons);
    layout->addLayout(body);
    setTabOrder(fromEdit->lineEdit(), toEdit->lineEdit());
    setTabOrder(toEdit->lineEdit(), okButton);
    setTabOrder(okButton, cancelButton);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    DataEntryConventions::install(this);
}

void PeriodDialog::showEvent(QShowEvent *event)
{
    fromEdit->setDate(QDate::currentDate().addDays(-30));
    toEdit->setDate(QDate::currentDate());
    fromEdit->setFocus();
    WorkingDialog::showEvent(event);
}
