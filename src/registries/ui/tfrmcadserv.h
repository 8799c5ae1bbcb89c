#pragma once

#include "registries/codelookup.h"
#include "registrywindow.h"

#include <functional>
#include <memory>

class DBComboBox;
class QPlainTextEdit;

// "Dravelta - Cadastro de Serviços e Locações": which supplier serves which
// department, of which kind, under which classification and tax rates.
class TfrmCadServ : public RegistryWindow
{
public:
    TfrmCadServ(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    QLineEdit *DBEdit1;  // Programa
    QLineEdit *DBEdit2;  // the classification's description
    QLineEdit *DBEdit8;  // Fornecedor
    QLineEdit *DBEdit3;  // the supplier's name
    QLineEdit *DBEdit11; // Secretaria
    QLineEdit *DBEdit4;  // the department's name
    QLineEdit *DBEdit7;  // Setor
    DBComboBox *DBComboBox1; // Tipo
    QPlainTextEdit *DBMemo1; // Historico
    QLineEdit *DBEdit5;  // Inss
    QLineEdit *DBEdit9;  // BaseInss
    QLineEdit *DBEdit10; // Iss
    QLineEdit *DBEdit6;  // BaseIR

protected:
    QWidget *firstField() const override { return DBEdit1; }
    bool CriticarCadastro() override;
    void newRecordDefaults() override;
    void fieldLeft(QWidget *control) override;
    void recordShown() override;

private:
    // Pads the code typed in `codeControl`; a code that matches nothing opens
    // the register's list.
    void lookUp(QLineEdit *codeControl, const QString &field, const CodeLookup &lookup,
                const std::function<std::unique_ptr<SearchList>()> &makeList, QWidget *focusOnCancel);
    void showNames();
};
