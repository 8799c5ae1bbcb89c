#pragma once

#include <QDate>
#include <QDateTime>
#include <QMainWindow>

#include "data/access.h"
#include "shell/userauth.h"

#include <functional>
#include <memory>

class Database;
class Prompter;
class QDialog;
class QLabel;
class QStatusBar;
class QToolBar;
class QToolButton;
class PeriodDialog;
class WindowCloseMessage;

// The main window: a launcher. Each item opens its window modally. Items an
// operator may not use are disabled while one is logged in, and refused if
// reached anyway.
class MainWindow : public QMainWindow
{
public:
    MainWindow(Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs a modal window; tests replace it to answer without a loop.
    std::function<int(QDialog &)> runDialog;
    // The folder for a copy and the copy to restore, asked of the user (empty
    // when abandoned), and the time; tests replace them.
    std::function<QString(const QString &start)> chooseBackupFolder;
    std::function<QString(const QString &start)> chooseCopy;
    std::function<QDateTime()> clock;
    // Where the reports run from here read their layout files; tests set it.
    QString layoutFolder;

    bool loggedIn() const { return m_loggedIn; }
    bool programEnded() const { return m_ended; }

    // Structure check, back-fill, then the login. Runs once, at first showing.
    void startUp();
    void leave();
    void changeUser();
    void openUsers();
    void openAbout();
    void openSuppliers();
    void openDepartments();
    void openServices();
    void openClassifications();
    void openReprint();
    void openReceiptDeletion();
    void openServicesReport();
    void openSupplierTaxReport();
    void openTaxesCollected();
    void openTransportIrReport();
    // "Comprovante de Rendimentos".
    void openIncomeStatement();
    void openMonthEvents();
    void openMonthSummary();
    void openEventSettings();
    // "Importar dados do sistema anterior…".
    void openLegacyImport();
    void openIncomeTaxBrackets();
    void openTaxSettings();
    // "Auditoria": the audit trail.
    void openAudit();
    // "Cópia de segurança": a copy into a folder the user chooses, which
    // becomes the folder of the daily copies too.
    void backupNow();
    // "Restaurar cópia…": checks the chosen copy, asks, keeps the current
    // database aside and puts the copy in its place.
    void restoreCopy();
    // One of the four receipt items.
    void openBatch(const QString &kind, const QString &title);
    void showTransportIrReport(const QDate &from, const QDate &to);

    // Lives for the whole run; reused by each "Total de Recolhimento de IR".
    PeriodDialog *periodDialog;
    QToolBar *toolbar;
    QStatusBar *statusLine;
    // "Usuário: NOME (PERFIL)", in the status bar.
    QLabel *userLabel;

protected:
    void closeEvent(QCloseEvent *event) override;
    QList<QWidget *> openWindows() const;
    void showEvent(QShowEvent *event) override;

private:
    void buildMenu();
    void buildToolbar();
    // Enables the items the logged-in user may use, and names him.
    void showUser();
    // False, after saying so, when the logged-in user may not take `action`.
    bool allowed(Access::Action action);
    void endProgram();
    // The copy of the day on the day's first close; a failure is shown and
    // the program closes all the same.
    void backupOnClose();
    // The copy of the day unless the folder has it; a failure is shown and
    // the program goes on (or closes).
    void dailyBackup(bool closing);
    // Creates a window (a failure here is swallowed: nothing is shown) and runs it.
    template<typename Make>
    void openWindow(Make make);

    Database &m_db;
    Prompter &m_prompter;
    LoginThrottle m_throttle;
    bool m_loggedIn = false;
    bool m_ended = false;
    bool m_shown = false;
    bool m_askingToClose = false;
    std::unique_ptr<WindowCloseMessage> m_closeMessage;
};
