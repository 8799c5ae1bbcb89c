#pragma once

#include "data/money.h"

#include <QDate>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>


// The stored receipts chosen by department, supplier (or classification) and
// period, joined with their department and supplier, as the reprint,
// maintenance and report windows and the command line show them. The store
// (ReceiptListStore) reads them.
namespace ReceiptList {

// Which columns the list carries.
enum class Columns {
    Reprint,        // every column, the supplier's CEP and PIS included
    Report,         // without CEP and PIS (maintenance, receipts and supplier reports)
    TaxesCollected, // as Report, with Programa after Objeto
};

// The windows (and command-line reports) that show such a list.
enum class View { Reprint, Maintenance, Services, SupplierTaxes, CollectedTaxes };
Columns columnsOf(View view);
// The grid's columns: field and heading, in order.
QList<QPair<QString, QString>> gridColumns(View view);

// Total, Inss, Iss, Irrf, Liquido and SestSenat: shown as money.
bool isMoneyField(const QString &field);

inline const QString Empty = QStringLiteral("000000");

struct Filter
{
    QString department = Empty;
    // Supplier code; for Columns::TaxesCollected the classification code.
    QString second = Empty;
    // A null date stands for an empty or invalid date field.
    QDate from;
    QDate to;
    // Receipt kind, when byKind: "TODOS" keeps every kind; any other text,
    // the empty one included, keeps the receipts of that kind only.
    QString kind;
    bool byKind = false;
    // When not empty, exactly these receipts, whatever the other fields say.
    QStringList codes{};
};

struct Totals
{
    int count = 0;
    Money total;
    Money irrf;
    Money inss;
    Money iss;
    Money sestSenat; // SEST + SENAT of transport receipts (none stored before they were withheld)
};

// The empty date of an empty date field (30/12/1899).
QDate emptyDate();

enum class Lookup { Departments, Suppliers, Classifications };

} // namespace ReceiptList
