#include "tfrmdetalhes.h"

#include "data/prompter.h"
#include "data/strcon.h"
#include "data/ui/currencyedit.h"
#include "data/ui/dataentry.h"
#include "data/ui/dateedit.h"
#include "receipts/extenso.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmDetalhes::TfrmDetalhes(Prompter &prompter, QWidget *parent) : WorkingDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmDetalhes"));
    setWindowTitle(QStringLiteral("Zelvarin - Informe dos dados abaixo"));

    auto *strip = new QLabel(QStringLiteral("Detalhes do recibo"), this);
    strip->setObjectName(QStringLiteral("Panel1"));
    QFont bold = strip->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    strip->setFont(bold);
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #c0c0c0, "
                                        "stop:1 #ffffff); padding: 6px; }"));

    CurrencyEdit1 = new CurrencyEdit(this);
    CurrencyEdit1->setObjectName(QStringLiteral("CurrencyEdit1"));
    CurrencyEdit1->setStatusTip(QStringLiteral("Informe o valor bruto do recibo"));
    DateEdit1 = new DateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->lineEdit()->setStatusTip(QStringLiteral("Informe a data de emissão do recibo"));
    ComboEdit1 = new QLineEdit(this);
    ComboEdit1->setObjectName(QStringLiteral("ComboEdit1"));
    ComboEdit1->setStatusTip(QStringLiteral("Informe o período a que se refere o recibo"));
    ComboEdit1->setMaxLength(40); // what tbRecibos.Periodo holds
    ComboEdit1->setMinimumWidth(320);
    makeUpperCase(ComboEdit1);
    keepCaretAtEnd(ComboEdit1); // after "REFERENTE A "
    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(true);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    hintPanel = new QLabel(this);
    hintPanel->setMinimumWidth(260);
    StatusBar1->addWidget(hintPanel, 1);
    StatusBar1->addPermanentWidget(new QLabel(QStringLiteral("ESC para Cancelar"), this));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Valor:"), CurrencyEdit1);
    form->addRow(QStringLiteral("Emissão:"), DateEdit1);
    form->addRow(QStringLiteral("Competência:"), ComboEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(strip);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    setTabOrder(CurrencyEdit1, DateEdit1->lineEdit());
    setTabOrder(DateEdit1->lineEdit(), ComboEdit1);
    setTabOrder(ComboEdit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    DataEntryConventions::install(this);
    for (QWidget *w : {static_cast<QWidget *>(CurrencyEdit1), static_cast<QWidget *>(DateEdit1->lineEdit()),
                       static_cast<QWidget *>(ComboEdit1)})
        w->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmDetalhes::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmDetalhes::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && event->type() == QEvent::FocusIn) {
        hintPanel->setText(w->statusTip());
    } else if (w && event->type() == QEvent::FocusOut) {
        hintPanel->clear();
    }
    return WorkingDialog::eventFilter(watched, event);
}

void TfrmDetalhes::showEvent(QShowEvent *event)
{
    if (!DateEdit1->date().isValid())
        DateEdit1->setDate(QDate::currentDate());
    if (ComboEdit1->text().trimmed().isEmpty())
        ComboEdit1->setText(QStringLiteral("REFERENTE A "));
    WorkingDialog::showEvent(event);
    CurrencyEdit1->setFocus();
    CurrencyEdit1->selectAll();
}

Money TfrmDetalhes::valor() const
{
    Money m;
    return CurrencyEdit1->value(&m) ? m : Money();
}

QDate TfrmDetalhes::emissao() const
{
    return DateEdit1->date();
}

QString TfrmDetalhes::competencia() const
{
    return ComboEdit1->text();
}

void TfrmDetalhes::BitBtn1Click()
{
    Money amount;
    if (!CurrencyEdit1->value(&amount) || amount <= Money()) {
        m_prompter.Mensagem(QStringLiteral("o valor do recibo deve ser maior que zero"), QStringLiteral("!"));
        CurrencyEdit1->setFocus();
        CurrencyEdit1->selectAll(); // typing replaces the refused value
        return;
    }
    if (!fitsInWords(amount)) {
        m_prompter.Mensagem(QStringLiteral("Valor muito grande!"), QStringLiteral("!"));
        CurrencyEdit1->setFocus();
        CurrencyEdit1->selectAll();
        return;
    }
    if (const QChar c = StrCon::NonLatin1(ComboEdit1->text()); !c.isNull()) {
        m_prompter.Mensagem(QStringLiteral("A competência não aceita o caractere '%1': use letras, números e a "
                                           "pontuação comum.")
                                .arg(c.isSurrogate() ? ComboEdit1->text().mid(ComboEdit1->text().indexOf(c), 2) : QString(c)),
                            QStringLiteral("!"));
        ComboEdit1->setFocus();
        return;
    }
    if (!DateEdit1->date().isValid()) {
        m_prompter.Mensagem(QStringLiteral("Informe uma data válida!"), QStringLiteral("!"));
        DateEdit1->setFocus();
        return;
    }
    accept();
}
