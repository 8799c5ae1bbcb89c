#pragma once

#include "data/ui/workingdialog.h"
#include "reports/incomestatement.h"

#include <functional>
#include <memory>

class Database;
class Prompter;
class QComboBox;
class QPushButton;
class QSpinBox;
class QueryModel;

// "Comprovante de Rendimentos": the year, optionally a department (its paying
// source) and a supplier (its person); prints one statement per paying source
// and person through the layout's options dialog. "Fontes pagadoras…" opens
// the names of the sources.
class IncomeStatementWindow : public WorkingDialog
{
public:
    IncomeStatementWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~IncomeStatementWindow() override;

    // What the boxes ask for.
    IncomeStatement::Filter filter() const;
    void printStatements();
    void editSources();

    // Runs the options dialog, the preview and the sources' window; tests
    // replace it.
    std::function<int(QDialog &)> runDialog;
    // Where the layout file is read from.
    QString layoutFolder;

    QSpinBox *yearEdit;
    QComboBox *departmentBox;
    QComboBox *supplierBox;
    QPushButton *sourcesButton;
    QPushButton *printButton;
    QPushButton *closeButton;

private:
    const Database &m_db;
    Prompter &m_prompter;
    std::unique_ptr<QueryModel> m_departments;
    std::unique_ptr<QueryModel> m_suppliers;
};
