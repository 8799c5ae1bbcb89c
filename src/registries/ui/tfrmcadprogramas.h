#pragma once

#include "registrywindow.h"

// "Dravelta - Cad. de Classificação": the payment classifications. Its code
// is editable; new codes share the departments' counter.
class TfrmCadProgramas : public RegistryWindow
{
public:
    TfrmCadProgramas(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *DBEdit11; // COD
    QLineEdit *DBEdit12; // DESCRICAO

protected:
    QWidget *firstField() const override { return DBEdit12; }
    bool CriticarCadastro() override;
};
