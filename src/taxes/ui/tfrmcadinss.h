#pragma once

#include "registries/ui/registrywindow.h"

// "Config. de Tributos": the monthly INSS ceiling and the IRRF deduction per
// dependant, in the single row of the counters table.
class TfrmCadINSS : public RegistryWindow
{
public:
    TfrmCadINSS(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *DBEdit1; // Inss
    QLineEdit *DBEdit2; // Dep

protected:
    QWidget *firstField() const override { return DBEdit1; }
    bool CriticarCadastro() override;
};
