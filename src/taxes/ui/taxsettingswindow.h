#pragma once

#include "registries/ui/registrywindow.h"

// "Config. de Tributos": the monthly INSS ceiling, the IRRF deduction per
// dependant and the IRRF rules in force, in the single row of the counters
// table.
class TaxSettingsWindow : public RegistryWindow
{
public:
    TaxSettingsWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *inssCeilingEdit;
    QLineEdit *dependantDeductionEdit;
    // "Regras em vigor"
    QLineEdit *inssMesEdit;
    QLineEdit *descSimpEdit;
    QLineEdit *redIsentoEdit;
    QLineEdit *redLimiteEdit;
    QLineEdit *redAEdit;
    QLineEdit *redBEdit;
    QLineEdit *minIrrfEdit;

protected:
    QWidget *firstField() const override { return inssCeilingEdit; }
    bool validateRecord() override;
};
