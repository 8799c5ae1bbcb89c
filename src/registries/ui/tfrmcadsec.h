#pragma once

#include "registrywindow.h"

class DBComboBox;

// "Dravelta - Cadastro de Secretarias": the departments and their authorisers.
class TfrmCadSec : public RegistryWindow
{
public:
    TfrmCadSec(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *DBEdit1;  // COD
    QLineEdit *DBEdit2;  // DESCRICAO
    QLineEdit *DBEdit3;  // ENDERECO
    QLineEdit *DBEdit4;  // BAIRRO
    QLineEdit *DBEdit5;  // CIDADE
    DBComboBox *DBComboBox1; // Estado
    QLineEdit *DBEdit7;  // CEP
    QLineEdit *DBEdit6;  // CNPJ
    QLineEdit *DBEdit13; // IE
    QLineEdit *DBEdit9;  // FONE
    QLineEdit *DBEdit10; // FAX
    QLineEdit *DBEdit11; // TituloOrd
    QLineEdit *DBEdit12; // Ordenador
    QLineEdit *DBEdit8;  // CpfOrdenador

protected:
    QWidget *firstField() const override { return DBEdit2; }
    bool CriticarCadastro() override;
};
