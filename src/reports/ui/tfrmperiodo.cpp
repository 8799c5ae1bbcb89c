#include "tfrmperiodo.h"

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

TfrmPeriodo::TfrmPeriodo(QWidget *parent) : WorkingDialog(parent)
{
    setObjectName(QStringLiteral("frmPeriodo"));
    setWindowTitle(QStringLiteral("Zelvarin - Período"));
    DateEdit1 = new DateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit2 = new DateEdit(this);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btOk->setAutoDefault(true);
    btCancelar->setAutoDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("De"), DateEdit1);
    form->addRow(QStringLiteral("Até"), DateEdit2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(new HeadingStrip(this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->addLayout(form);
    body->addLayout(buttons);
    layout->addLayout(body);
    setTabOrder(DateEdit1->lineEdit(), DateEdit2->lineEdit());
    setTabOrder(DateEdit2->lineEdit(), btOk);
    setTabOrder(btOk, btCancelar);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    DataEntryConventions::install(this);
}

void TfrmPeriodo::showEvent(QShowEvent *event)
{
    DateEdit1->setDate(QDate::currentDate().addDays(-30));
    DateEdit2->setDate(QDate::currentDate());
    DateEdit1->setFocus();
    WorkingDialog::showEvent(event);
}
