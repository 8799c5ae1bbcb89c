/*
 * Declares the user-registration dialog. Its buttons and edits are public, with the same names as
 * their object names, and editing() exposes the mode flag that decides which of them are enabled.
 */
#pragma once

#include "data/table.h"
#include "data/ui/workingdialog.h"

#include <memory>

class DataBinder;
class DBNavigator;
class Database;
class Prompter;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Cadastro de Usuários": browsing or editing the users table.
class TfrmCaduser : public WorkingDialog
{
public:
    TfrmCaduser(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmCaduser() override;

    bool editing() const { return m_editing; }

    void BitBtn1Click(); // Novo
    void BitBtn2Click(); // Apagar
    void BitBtn3Click(); // Gravar
    void BitBtn4Click(); // Cancelar
    void BitBtn5Click(); // Fechar

    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;
    QPushButton *BitBtn5;
    QLineEdit *DBEdit1;
    QLineEdit *DBEdit2;
    DBNavigator *DBNavigator1;
    QStatusBar *StatusBar1;

protected:
    bool canClose() override;
    void FormClose() override;

private:
    bool sure();
    void controlarbotoes();
    void controlarcampos();
    void showRow();

    const Database &m_db;
    Prompter &m_prompter;
    Table m_users;
    std::unique_ptr<DataBinder> m_binder;
    // True from Novo until Gravar or Cancelar finishes. It is read by controlarbotoes,
    // controlarcampos and editing().
    bool m_editing = false;
};
