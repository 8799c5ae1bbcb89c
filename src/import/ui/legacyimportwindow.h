#pragma once

#include "data/ui/workingdialog.h"

#include <QString>

#include <functional>

class Database;
class Prompter;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

// "Importar dados do sistema anterior": the folder of the old tables, a
// progress bar while they come over, the summary at the end. The import runs
// on a connection of its own in a worker thread, so the window keeps
// painting; it cannot be closed until the import ends.
class LegacyImportWindow : public WorkingDialog
{
public:
    LegacyImportWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~LegacyImportWindow() override;

    // Asks for the folder; tests replace it.
    std::function<QString(const QString &start)> chooseFolder;

    void pickFolder();
    void startImport();
    bool running() const { return m_worker != nullptr; }

    QLineEdit *folderEdit;
    QPushButton *chooseButton;
    QPushButton *importButton;
    QPushButton *closeButton;
    QProgressBar *progressBar;
    QPlainTextEdit *summaryView;

protected:
    bool canClose() override { return !running(); }

private:
    void finishImport();

    const Database &m_db;
    Prompter &m_prompter;
    QThread *m_worker = nullptr;
    // Written by the worker, read once it has ended.
    QString m_report;
    QString m_error;
    QString m_errorDetails;
    int m_receipts = 0;
};
