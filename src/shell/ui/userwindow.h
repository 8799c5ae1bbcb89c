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
class UserWindow : public WorkingDialog
{
public:
    UserWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~UserWindow() override;

    bool editing() const { return m_editing; }

    void newUser();
    void deleteUser();
    void saveUser();
    void cancelEdit();
    void closeWindow();

    QPushButton *newButton;
    QPushButton *deleteButton;
    QPushButton *saveButton;
    QPushButton *cancelButton;
    QPushButton *closeButton;
    QLineEdit *nameEdit;
    QLineEdit *passwordEdit;
    DBNavigator *navigator;
    QStatusBar *statusLine;

protected:
    bool canClose() override;
    void windowClosing() override;

private:
    bool sure();
    void updateButtons();
    void updateFields();
    void showRow();

    const Database &m_db;
    Prompter &m_prompter;
    Table m_users;
    std::unique_ptr<DataBinder> m_binder;
    bool m_editing = false;
};
