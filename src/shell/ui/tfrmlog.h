#pragma once

#include "data/ui/workingdialog.h"

class Database;
class Prompter;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Identifique-se": name and password. `loggedIn` is the run's logged-in flag.
class Tfrmlog : public WorkingDialog
{
public:
    Tfrmlog(const Database &db, Prompter &prompter, bool &loggedIn, QWidget *parent = nullptr);
    ~Tfrmlog() override;

    // True when the program must end (Cancelar, or closed before any login).
    bool endProgram() const { return m_endProgram; }

    void BitBtn1Click();
    void BitBtn2Click();

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QStatusBar *StatusBar1;

protected:
    void FormClose() override;

private:
    const Database &m_db;
    Prompter &m_prompter;
    bool &m_loggedIn;
    bool m_endProgram = false;
};
