#pragma once

#include "data/audit.h"
#include "data/ui/workingdialog.h"

#include <functional>

class Database;
class DateEdit;
class Prompter;
class QComboBox;
class QPushButton;
class QTableWidget;

// "Auditoria": the audit trail by period, user and action, exported as CSV.
// Administrators only (the main window checks).
class AuditWindow : public WorkingDialog
{
public:
    AuditWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);

    // Lists the lines the filters choose.
    void applyFilter();
    // Writes the lines the filters choose to a CSV file the user names.
    void exportCsv();
    // Checks the trail's chain and its guard and says what it found.
    void verifyChain();
    // The file for the CSV (empty when abandoned); tests replace it.
    std::function<QString()> chooseCsvFile;

    Audit::Filter currentFilter() const;

    DateEdit *fromDateEdit;
    DateEdit *toDateEdit;
    QComboBox *userBox;   // first entry "TODOS"
    QComboBox *actionBox; // first entry "TODAS"
    QPushButton *applyButton;
    QPushButton *exportButton;
    QPushButton *verifyButton;
    QPushButton *closeButton;
    QTableWidget *grid;

private:
    const Database &m_db;
    Prompter &m_prompter;
};
