#pragma once

#include "data/ui/workingdialog.h"
#include "shell/userauth.h"

#include <functional>

class Database;
class Prompter;
class QLineEdit;
class QString;
class QPushButton;
class QStatusBar;

// "Identifique-se": name and password. `loggedIn` is the run's logged-in flag.
// A login sets the user working on the database (Database::setUser). Failures
// in a row are counted by `throttle` (the run's, when given), and from the
// fifth on the next attempt waits.
class LoginDialog : public WorkingDialog
{
public:
    LoginDialog(Database &db, Prompter &prompter, bool &loggedIn, QWidget *parent = nullptr,
                LoginThrottle *throttle = nullptr);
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

    // Keeps the login from being tried again for `ms` milliseconds (0: no
    // wait); tests replace it.
    std::function<void(int ms)> waitAfterFailure;
    // A password given by someone else (the first ADMIN's, or one an
    // administrator set) is changed before the login ends: asks for the new
    // one, typed twice; empty when the clerk gives up. Tests replace it.
    std::function<QString()> askNewPassword;

protected:
    void windowClosing() override;

private:
    bool changePassword();
    QString newPasswordTyped();

private:
    Database &m_db;
    Prompter &m_prompter;
    LoginThrottle m_ownThrottle;
    LoginThrottle &m_throttle;
    bool &m_loggedIn;
    bool m_endProgram = false;
};
