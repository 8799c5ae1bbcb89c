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
class QSqlQueryModel;

// "Comprovante de Rendimentos": the year, optionally a department and a
// supplier; prints one statement per department, supplier and nature through
// the layout's options dialog.
class IncomeStatementWindow : public WorkingDialog
{
public:
    IncomeStatementWindow(const Database &db, Prompter &prompter, QWidget *parent = nullptr);
    ~IncomeStatementWindow() override;

    // What the boxes ask for.
    IncomeStatement::Filter filter() const;
    void printStatements();

    // Runs the options dialog and the preview; tests replace it.
    std::function<int(QDialog &)> runDialog;
    // Where the layout file is read from.
    QString layoutFolder;

    QSpinBox *yearEdit;
    QComboBox *departmentBox;
    QComboBox *supplierBox;
    QPushButton *printButton;
    QPushButton *closeButton;

private:
    const Database &m_db;
    Prompter &m_prompter;
    std::unique_ptr<QSqlQueryModel> m_departments;
    std::unique_ptr<QSqlQueryModel> m_suppliers;
};
