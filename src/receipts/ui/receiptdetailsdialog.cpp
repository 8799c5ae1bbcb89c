#include "receiptdetailsdialog.h"

#include "data/prompter.h"
#include "data/strcon.h"
#include "data/textcheck.h"
#include "data/ui/currencyedit.h"
#include "data/ui/dataentry.h"
#include "data/ui/dateedit.h"
#include "receipts/receiptchecks.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

ReceiptDetailsDialog::ReceiptDetailsDialog(Prompter &prompter, QWidget *parent) : WorkingDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("receiptDetailsDialog"));
    setWindowTitle(QStringLiteral("Zelvarin - Informe os dados abaixo"));

    auto *strip = new QLabel(QStringLiteral("Detalhes do recibo"), this);
    strip->setObjectName(QStringLiteral("headingStrip"));
    QFont bold = strip->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    strip->setFont(bold);
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #c0c0c0, "
                                        "stop:1 #ffffff); padding: 6px; }"));

    amountEdit = new CurrencyEdit(this);
    amountEdit->setObjectName(QStringLiteral("amountEdit"));
    amountEdit->setStatusTip(QStringLiteral("Informe o valor bruto do recibo"));
    issueDateEdit = new DateEdit(this);
    issueDateEdit->setObjectName(QStringLiteral("issueDateEdit"));
    issueDateEdit->lineEdit()->setStatusTip(QStringLiteral("Informe a data de emissão do recibo"));
    periodEdit = new QLineEdit(this);
    periodEdit->setObjectName(QStringLiteral("periodEdit"));
    periodEdit->setStatusTip(QStringLiteral("Informe o período a que se refere o recibo"));
    // Not cut while typing: a longer text is shown whole and questioned at
    // OK (what tbRecibos.Periodo holds is PeriodWidth characters).
    periodEdit->setMinimumWidth(periodEdit->fontMetrics().horizontalAdvance(
                                    QStringLiteral("REFERENTE A NOVEMBRO E DEZEMBRO DE 2026 W"))
                                + 24);
    makeUpperCase(periodEdit);
    keepCaretAtEnd(periodEdit); // after "REFERENTE A "
    chargesEdit = new CurrencyEdit(this);
    chargesEdit->setObjectName(QStringLiteral("chargesEdit"));
    chargesEdit->setStatusTip(QStringLiteral("Encargos que o locador deduz da base do IR (Lei 7.739/1989, art. 14): "
                                             "impostos e taxas do imóvel, aluguel pago pelo imóvel sublocado, despesas "
                                             "de cobrança ou recebimento (taxa de administração) e condomínio (opcional)"));
    chargesLabel = new QLabel(QStringLiteral("Encargos do aluguel:"), this);
    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {okButton, cancelButton})
        b->setAutoDefault(true);
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);
    hintPanel = new QLabel(this);
    hintPanel->setMinimumWidth(260);
    statusLine->addWidget(hintPanel, 1);
    statusLine->addPermanentWidget(new QLabel(QStringLiteral("ESC para Cancelar"), this));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Valor:"), amountEdit);
    form->addRow(QStringLiteral("Emissão:"), issueDateEdit);
    form->addRow(QStringLiteral("Competência:"), periodEdit);
    form->addRow(chargesLabel, chargesEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(strip);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(statusLine);
    setTabOrder(amountEdit, issueDateEdit->lineEdit());
    setTabOrder(issueDateEdit->lineEdit(), periodEdit);
    setTabOrder(periodEdit, chargesEdit);
    setTabOrder(chargesEdit, okButton);
    setTabOrder(okButton, cancelButton);

    DataEntryConventions::install(this);
    for (QWidget *w : {static_cast<QWidget *>(amountEdit), static_cast<QWidget *>(issueDateEdit->lineEdit()),
                       static_cast<QWidget *>(periodEdit), static_cast<QWidget *>(chargesEdit)})
        w->installEventFilter(this);
    connect(periodEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (periodEdit->hasFocus())
            hintPanel->setText(text.size() > PeriodWidth
                                   ? QStringLiteral("A competência tem %1 caracteres; o recibo guarda %2")
                                         .arg(text.size())
                                         .arg(PeriodWidth)
                                   : periodEdit->statusTip());
    });
    connect(okButton, &QPushButton::clicked, this, &ReceiptDetailsDialog::confirmDetails);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setRent(false);
}

void ReceiptDetailsDialog::setRent(bool rent)
{
    chargesLabel->setVisible(rent);
    chargesEdit->setVisible(rent);
    if (!rent)
        chargesEdit->clear();
}

Money ReceiptDetailsDialog::charges() const
{
    Money m;
    return chargesEdit->isVisibleTo(this) && chargesEdit->value(&m) ? m : Money();
}

bool ReceiptDetailsDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && event->type() == QEvent::FocusIn) {
        hintPanel->setText(w->statusTip());
    } else if (w && event->type() == QEvent::FocusOut) {
        hintPanel->clear();
    }
    return WorkingDialog::eventFilter(watched, event);
}

void ReceiptDetailsDialog::showEvent(QShowEvent *event)
{
    if (!issueDateEdit->date().isValid())
        issueDateEdit->setDate(QDate::currentDate());
    if (periodEdit->text().trimmed().isEmpty())
        periodEdit->setText(QStringLiteral("REFERENTE A "));
    WorkingDialog::showEvent(event);
    amountEdit->setFocus();
    amountEdit->selectAll();
}

Money ReceiptDetailsDialog::amount() const
{
    Money m;
    return amountEdit->value(&m) ? m : Money();
}

QDate ReceiptDetailsDialog::issueDate() const
{
    return issueDateEdit->date();
}

QString ReceiptDetailsDialog::period() const
{
    return periodEdit->text();
}

void ReceiptDetailsDialog::confirmDetails()
{
    Money amount;
    if (const QString problem = ReceiptChecks::amountProblem(amountEdit->text(), &amount); !problem.isEmpty()) {
        m_prompter.message(problem);
        amountEdit->setFocus();
        amountEdit->selectAll(); // typing replaces the refused value
        return;
    }
    periodEdit->setText(TextCheck::composed(periodEdit->text()));
    if (const QChar c = TextCheck::unprintable(periodEdit->text()); !c.isNull()) {
        m_prompter.message(QStringLiteral("A competência não aceita o caractere '%1': use letras, números e a "
                                          "pontuação comum.")
                               .arg(c.isSurrogate() ? periodEdit->text().mid(periodEdit->text().indexOf(c), 2) : QString(c)));
        periodEdit->setFocus();
        return;
    }
    if (const QString problem = ReceiptChecks::competenceProblem(periodEdit->text()); !problem.isEmpty()) {
        m_prompter.message(problem);
        periodEdit->setFocus();
        periodEdit->end(false);
        return;
    }
    if (const QString text = periodEdit->text(); text.size() > PeriodWidth) {
        const QString kept = StrCon::CutToWidth(text, PeriodWidth);
        const Prompter::Answer answer = m_prompter.askDefaultNo(
            QStringLiteral("A competência tem %1 caracteres e o recibo guarda %2. Gravar só \"%3\"?")
                .arg(text.size())
                .arg(PeriodWidth)
                .arg(kept));
        if (answer != Prompter::Answer::Yes) {
            periodEdit->setFocus();
            // What would be lost, selected after the field's own caret handling.
            const int from = int(kept.size());
            const int length = int(text.size() - kept.size());
            QTimer::singleShot(0, periodEdit, [edit = periodEdit, from, length] { edit->setSelection(from, length); });
            return;
        }
        periodEdit->setText(kept);
    }
    Money charges;
    if (chargesEdit->isVisibleTo(this) && !chargesEdit->text().trimmed().isEmpty()
        && (!chargesEdit->value(&charges) || charges < Money())) {
        m_prompter.message(QStringLiteral("Os encargos do aluguel devem ser um valor maior ou igual a zero"));
        chargesEdit->setFocus();
        chargesEdit->selectAll();
        return;
    }
    if (!issueDateEdit->date().isValid()) {
        m_prompter.message(QStringLiteral("Informe uma data válida!"));
        issueDateEdit->setFocus();
        return;
    }
    accept();
}
