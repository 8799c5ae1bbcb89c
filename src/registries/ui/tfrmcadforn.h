#pragma once

#include "registrywindow.h"

class DBComboBox;

// "Dravelta - Cadastro de Fornecedores": the suppliers.
class TfrmCadForn : public RegistryWindow
{
public:
    TfrmCadForn(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    // The CPF check digits of a text.
    static bool CPF(const QString &text);

    QLineEdit *DBEdit1;  // CODIGO
    QLineEdit *DBEdit2;  // NOME
    QLineEdit *DBEdit8;  // CPF
    QLineEdit *DBEdit11; // RG
    QLineEdit *DBEdit13; // Data
    QLineEdit *DBEdit3;  // ENDERECO
    QLineEdit *DBEdit4;  // BAIRRO
    QLineEdit *DBEdit5;  // CIDADE
    DBComboBox *DBComboBox1; // ESTADO
    QLineEdit *DBEdit7;  // CEP
    QLineEdit *DBEdit14; // PIS
    QLineEdit *DBEdit6;  // DEP
    QLineEdit *DBEdit9;  // FONE
    QLineEdit *DBEdit10; // CEL
    QLineEdit *DBEdit12; // OBS

protected:
    QWidget *firstField() const override { return DBEdit2; }
    bool CriticarCadastro() override;
    void fieldLeft(QWidget *control) override;

private:
    void DBEdit8Exit();
};
