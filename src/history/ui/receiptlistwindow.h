#pragma once

#include "data/ui/workingdialog.h"
#include "history/receiptlist.h"
#include "layout/printout.h"

#include <QHash>

#include <functional>
#include <memory>

class CurrencyEdit;
class Database;
class DateEdit;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTableView;

// What distinguishes the windows that list stored receipts.
struct ReceiptListConfig
{
    enum class Second { Supplier, Classification };
    enum class DateCheck { None, Strict };
    enum class Errors { Shown, Swallowed };
    enum class Totals { None, Total, Taxes };

    QString title;
    // Decides the list's columns, the grid and the layout printed.
    ReceiptList::View view = ReceiptList::View::Services;
    Second second = Second::Supplier;
    bool supplierAboveDepartment = false;
    bool kindBox = false;
    bool requireSupplier = false;
    DateCheck dateCheck = DateCheck::Strict;
    Errors errors = Errors::Swallowed;
    Totals totals = Totals::None;
    bool centredHeaders = true;
    QString actionCaption;
    // Shown when the action prints and nothing is listed.
    QString nothingToPrint = QStringLiteral("Não existem dados para serem impressos!");
};

// The heading row handed to a report layout with the list.
struct HeadingRow
{
    QString secretaria;
    QString fornecedor; // or the classification, in the taxes-collected report
    QDate dataInicio;
    QDate dataFim;
};

// Filter panel by department, supplier (or classification) and period, the
// list of receipts, and one action on it. Configured by the reprint,
// maintenance and report windows.
class ReceiptListWindow : public WorkingDialog
{
public:
    ReceiptListWindow(const Database &db, Prompter &prompter, ReceiptListConfig config, QWidget *parent = nullptr);
    ~ReceiptListWindow() override;

    void applyFilter();
    // Prints the list through the view's layout (maintenance deletes instead).
    virtual void runAction();
    // Seam: the print run of a printout (by default the options dialog).
    std::function<void(const Printout &)> runPrintout;

    // The list as the last Aplicar left it.
    bool listed() const { return m_listed; }
    const ReceiptList::Totals &totals() const { return m_totals; }
    const HeadingRow &heading() const { return m_heading; }
    QSqlQueryModel *listModel() const { return m_model.get(); }
    const ReceiptListConfig &config() const { return m_config; }

    QComboBox *rxSec;
    QComboBox *rxForn = nullptr; // supplier box
    QComboBox *rxProg = nullptr; // classification box
    QComboBox *kindBox = nullptr;
    QLineEdit *codeEdit = nullptr;  // "Recibo nº": one receipt (reprint and maintenance)
    DateEdit *fromDateEdit;
    DateEdit *toDateEdit;
    QPushButton *applyButton;
    QPushButton *closeButton;
    QPushButton *actionButton;
    QTableView *receiptsGrid;
    CurrencyEdit *totalEdit = nullptr;
    CurrencyEdit *irrfTotalEdit = nullptr;
    CurrencyEdit *inssTotalEdit = nullptr;
    CurrencyEdit *issTotalEdit = nullptr;
    CurrencyEdit *sestSenatTotalEdit = nullptr;
    QStatusBar *statusLine;

protected:
    const Database &m_db;
    Prompter &m_prompter;

    // The code of the selected grid row ("" when none).
    QString selectedCode() const;
    // A field of the current grid row.
    QVariant currentValue(const QString &field) const;

private:
    void buildUi();
    void showList(std::unique_ptr<QSqlQueryModel> model);
    void clearList();
    void showTotals();
    ReceiptList::Filter currentFilter() const;
    void apply();

    ReceiptListConfig m_config;
    QHash<QString, int> m_columnWidths;   // by field: the widths the user set, kept
    QHash<QString, int> m_measuredWidths; // by field: the widest any list needed
    bool m_placingColumns = false;
    std::unique_ptr<QSqlQueryModel> m_model;
    std::unique_ptr<QSqlQueryModel> m_secModel;
    std::unique_ptr<QSqlQueryModel> m_secondModel;
    bool m_listed = false;
    ReceiptList::Filter m_listedFilter;
    ReceiptList::Totals m_totals;
    HeadingRow m_heading;
};
