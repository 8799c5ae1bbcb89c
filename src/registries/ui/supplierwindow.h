#pragma once

#include "registrywindow.h"

class DBComboBox;

// "Zelvarin - Cadastro de Fornecedores": the suppliers.
class SupplierWindow : public RegistryWindow
{
public:
    SupplierWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    // The CPF check digits of a text.
    static bool CPF(const QString &text);

    QLineEdit *codeEdit;
    QLineEdit *nameEdit;
    QLineEdit *cpfEdit;
    QLineEdit *rgEdit;
    QLineEdit *registeredEdit;
    QLineEdit *addressEdit;
    QLineEdit *districtEdit;
    QLineEdit *cityEdit;
    DBComboBox *stateBox;
    QLineEdit *cepEdit;
    QLineEdit *pisEdit;
    QLineEdit *birthEdit;
    QLineEdit *cboEdit;
    QLineEdit *dependantsEdit;
    QLineEdit *phoneEdit;
    QLineEdit *mobileEdit;
    QLineEdit *notesEdit;
    QLineEdit *alimonyAmountEdit;
    QLineEdit *alimonyPercentEdit;
    QLineEdit *alimonyCpfEdit;
    QToolButton *otherSourcesButton;

protected:
    QWidget *firstField() const override { return nameEdit; }
    bool validateRecord() override;
    void fieldLeft(QWidget *control) override;

private:
    void checkCpf();
    void editOtherSources();
};
