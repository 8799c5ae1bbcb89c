#pragma once

#include "data/money.h"
#include "data/ui/workingdialog.h"

#include <QDate>

class CurrencyEdit;
class DateEdit;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Zelvarin - Informe os dados abaixo": amount, issue date and competence of
// one receipt. Created once per batch window, so the last values are offered
// again for the next entry.
class ReceiptDetailsDialog : public WorkingDialog
{
public:
    // What tbRecibos.Periodo holds.
    static constexpr int PeriodWidth = 40;

    explicit ReceiptDetailsDialog(Prompter &prompter, QWidget *parent = nullptr);

    Money amount() const;
    QDate issueDate() const;
    QString period() const;
    // Rent: the landlord's charges (taxes on the property, condominium, the
    // administration fee) are asked too; zero otherwise.
    void setRent(bool rent);
    Money charges() const;

    void confirmDetails();

    CurrencyEdit *amountEdit;
    DateEdit *issueDateEdit;
    QLineEdit *periodEdit;
    CurrencyEdit *chargesEdit;
    QLabel *chargesLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QStatusBar *statusLine;
    QLabel *hintPanel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Prompter &m_prompter;
};
