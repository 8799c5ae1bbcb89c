#pragma once

#include "data/table.h"
#include "data/ui/workingdialog.h"

#include <memory>

class DataBinder;
class DBNavigator;
class Database;
class Prompter;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Cadastro de Usuários": browsing the users; Novo and Alterar store through
// UserStore (unique names, whole passwords, one administrator at least).
class UserWindow : public WorkingDialog
{
public:
    UserWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~UserWindow() override;

    bool editing() const { return m_editing; }

    void newUser();
    // Name, role and, when typed, a new password of the user shown.
    void editUser();
    void deleteUser();
    void saveUser();
    void cancelEdit();
    void closeWindow();

    QPushButton *newButton;
    QPushButton *editButton;
    QPushButton *deleteButton;
    QPushButton *saveButton;
    QPushButton *cancelButton;
    QPushButton *closeButton;
    QLineEdit *nameEdit;
    QLineEdit *passwordEdit;
    QComboBox *roleBox;
    DBNavigator *navigator;
    QStatusBar *statusLine;

protected:
    bool canClose() override;
    void windowClosing() override;

private:
    bool sure(const QString &question, bool losesWork);
    void storeUser();
    void updateButtons();
    void updateFields();
    void showRow();

    const Database &m_db;
    Prompter &m_prompter;
    Table m_users;
    std::unique_ptr<DataBinder> m_binder;
    bool m_editing = false;
    int m_editedCod = 0; // 0 while a new user is typed
};
