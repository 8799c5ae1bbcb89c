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

// "Zelvarin - Informe dos dados abaixo": amount, issue date and competence of
// one receipt. Created once per batch window, so the last values are offered
// again for the next entry.
class TfrmDetalhes : public WorkingDialog
{
public:
    explicit TfrmDetalhes(Prompter &prompter, QWidget *parent = nullptr);

    Money valor() const;
    QDate emissao() const;
    QString competencia() const;

    void BitBtn1Click(); // OK

    CurrencyEdit *CurrencyEdit1;
    DateEdit *DateEdit1;
    QLineEdit *ComboEdit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QStatusBar *StatusBar1;
    QLabel *hintPanel;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Prompter &m_prompter;
};
