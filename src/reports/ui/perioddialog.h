#pragma once

#include "data/ui/workingdialog.h"

class DateEdit;
class QPushButton;

// "Zelvarin - Período": asks for a date range; checks nothing itself. Lives
// for the whole run and starts from the last 30 days each time it is shown.
class PeriodDialog : public WorkingDialog
{
public:
    explicit PeriodDialog(QWidget *parent = nullptr);

    DateEdit *fromEdit;
    DateEdit *toEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
};
