#pragma once

#include "data/ui/workingdialog.h"
#include "receipts/batchissue.h"
#include "layout/ui/layoutrunner.h"
#include "layout/printout.h"

#include <functional>
#include <memory>

class Database;
class Prompter;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QueryModel;
class QStandardItemModel;
class QStatusBar;
class QStyledItemDelegate;
class QTableView;
class ReceiptDetailsDialog;

// The batch window: choose a department, move its services of one kind into
// the print list with their amount, date and competence, then generate and
// print the receipts.
class BatchWindow : public WorkingDialog
{
public:
    BatchWindow(const Database &db, Prompter &prompter, ReceiptDetailsDialog &details, const QString &kind,
                    QWidget *parent = nullptr);
    ~BatchWindow() override;

    // Seams: running the details dialog, the supplier search (returns the
    // chosen supplier's code or nothing) and the print run of the receipts
    // waiting to be printed (says how the output went, after showing any
    // failure).
    std::function<int(QDialog &)> runDialog;
    std::function<QString()> searchSupplier;
    std::function<LayoutRunner::Outcome(const Printout &)> printWaiting;

    static const QString NotPrintedMessage;

    QString kind() const { return m_kind; }
    const QList<BatchEntry> &printList() const { return m_printList; }

    void applyDepartment(); // Aplicar: lists the department's services and moves to them
    void addEntry(); // ENTER in the services grid or ">>": both copy the classification
    void removeSelected();
    void removeAll();
    void searchSuppliers();
    void printReceipts();       // Imprimir recibos
    void showWaiting();         // A imprimir: this kind's receipts waiting to be printed

    QComboBox *departmentBox;
    QPushButton *applyButton;
    QTableView *servicesGrid;
    QPlainTextEdit *descriptionMemo;
    QPushButton *addButton;
    QTableView *printListGrid;
    QPushButton *removeButton;
    QPushButton *removeAllButton;
    QPushButton *supplierSearchButton;
    QPushButton *printButton;
    QPushButton *waitingButton;
    QPushButton *closeButton;
    QStatusBar *statusLine;
    QLabel *printTotal; // count and total of the print list

protected:
    bool canClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void windowClosing() override;

private:
    void buildUi();
    void listServices(); // the chosen department's services of the window's kind
    void currentServiceChanged();
    QVariant serviceValue(const char *field) const;
    void refreshPrintList(int current = 0);
    void clearAfterRun(const QString &status);

    const Database &m_db;
    Prompter &m_prompter;
    ReceiptDetailsDialog &m_details;
    QString m_kind;
    std::unique_ptr<QueryModel> m_departments;
    std::unique_ptr<QueryModel> m_services;
    std::unique_ptr<QStandardItemModel> m_printModel;
    QList<BatchEntry> m_printList;
    std::unique_ptr<BatchIssue::Issuer> m_issuer; // kept open: its statements are prepared once
    QStyledItemDelegate *m_historyDelegate = nullptr;
};
