#pragma once

#include "data/money.h"

#include <QDate>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

class Database;
class Query;
class RawRows;
class QSqlQueryModel;

// The stored receipts chosen by department, supplier (or classification) and
// period, joined with their department and supplier. One statement builder
// for the reprint, maintenance and report windows and the command line.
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

QString statement(Columns columns, const Filter &filter);
// The same rows with only the named columns of the list, in that order.
QString statement(Columns columns, const Filter &filter, const QStringList &only);
void bind(Query &query, const Filter &filter);
void bind(RawRows &rows, const Filter &filter);
// Sums over the same rows, each rounded to cents as it is added.
Totals totals(const Database &db, Columns columns, const Filter &filter);

enum class Lookup { Departments, Suppliers, Classifications };
// Code in column 0, description in column 1; the first row is the empty
// choice "000000" shown as "TODAS" or "TODOS". Rows are fetched as needed.
QSqlQueryModel *lookupModel(const Database &db, Lookup lookup);
// The description of a code in a lookup ("" when unknown).
QString lookupText(const Database &db, Lookup lookup, const QString &code);

// The list as an item model that fetches rows as the view scrolls.
QSqlQueryModel *model(const Database &db, Columns columns, const Filter &filter);

// Deletes the receipt with exactly this code in one transaction, with its
// whole row in the audit trail; false when there is none. Administrators
// only (DbError otherwise).
bool deleteReceipt(const Database &db, const QString &code);

// One line "Recibo reimpresso" per receipt printed again.
void recordReprint(const Database &db, const QStringList &codes);

} // namespace ReceiptList
