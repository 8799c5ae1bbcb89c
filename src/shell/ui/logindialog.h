#pragma once

#include "data/ui/workingdialog.h"

class Database;
class Prompter;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Identifique-se": name and password. `loggedIn` is the run's logged-in flag.
class LoginDialog : public WorkingDialog
{
public:
    LoginDialog(const Database &db, Prompter &prompter, bool &loggedIn, QWidget *parent = nullptr);
    ~LoginDialog() override;

    // True when the program must end (Cancelar, or closed before any login).
    bool endProgram() const { return m_endProgram; }

    void logIn();
    void cancelLogin();

    QLineEdit *nameEdit;
    QLineEdit *passwordEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QStatusBar *statusLine;

protected:
    void windowClosing() override;

private:
    const Database &m_db;
    Prompter &m_prompter;
    bool &m_loggedIn;
    bool m_endProgram = false;
};
