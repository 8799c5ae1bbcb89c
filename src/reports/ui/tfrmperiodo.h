#pragma once

#include "data/ui/workingdialog.h"

class DateEdit;
class QPushButton;

// "Zelvarin - Período": asks for a date range; checks nothing itself. Lives
// for the whole run and starts from the last 30 days each time it is shown.
class TfrmPeriodo : public WorkingDialog
{
public:
    explicit TfrmPeriodo(QWidget *parent = nullptr);

    DateEdit *DateEdit1;
    DateEdit *DateEdit2;
    QPushButton *btOk;
    QPushButton *btCancelar;

protected:
    void showEvent(QShowEvent *event) override;
};
