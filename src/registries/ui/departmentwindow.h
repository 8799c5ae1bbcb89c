#pragma once

#include "registrywindow.h"

class DBComboBox;

// "Zelvarin - Cadastro de Secretarias": the departments and their authorisers.
class DepartmentWindow : public RegistryWindow
{
public:
    DepartmentWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *codeEdit;
    QLineEdit *nameEdit;
    QLineEdit *addressEdit;
    QLineEdit *districtEdit;
    QLineEdit *cityEdit;
    DBComboBox *stateBox;
    QLineEdit *cepEdit;
    QLineEdit *cnpjEdit;
    QLineEdit *stateRegistrationEdit;
    QLineEdit *phoneEdit;
    QLineEdit *faxEdit;
    QLineEdit *authoriserTitleEdit;
    QLineEdit *authoriserEdit;
    QLineEdit *authoriserCpfEdit;

protected:
    QWidget *firstField() const override { return nameEdit; }
    bool validateRecord() override;
};
