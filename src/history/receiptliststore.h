#pragma once

#include "history/receiptlist.h"

#include <memory>

class Database;
class Query;
class QueryModel;
class RawRows;
class RowStream;

// Reads, deletes and audits the stored receipts of a ReceiptList: one
// statement builder for the windows, the reports and the command line.
namespace ReceiptListStore {

using ReceiptList::Columns;
using ReceiptList::Filter;
using ReceiptList::Lookup;
using ReceiptList::Totals;

QString statement(Columns columns, const Filter &filter);
// The same rows with only the named columns of the list, in that order.
QString statement(Columns columns, const Filter &filter, const QStringList &only);
void bind(Query &query, const Filter &filter);
void bind(RawRows &rows, const Filter &filter);
// Sums over the same rows, each rounded to cents as it is added.
Totals totals(const Database &db, Columns columns, const Filter &filter);

// Code in column 0, description in column 1; the first row is the empty
// choice "000000" shown as "TODAS" or "TODOS". Rows are fetched as needed.
QueryModel *lookupModel(const Database &db, Lookup lookup);
// The description of a code in a lookup ("" when unknown).
QString lookupText(const Database &db, Lookup lookup, const QString &code);

// The list as an item model that fetches rows as the view scrolls.
QueryModel *model(const Database &db, Columns columns, const Filter &filter);

// Deletes the receipt with exactly this code in one transaction, with its
// whole row in the audit trail; false when there is none. Administrators
// only (DbError otherwise).
bool deleteReceipt(const Database &db, const QString &code);

// One line "Recibo reimpresso" per receipt printed again.
void recordReprint(const Database &db, const QStringList &codes);

// The named columns of the list, read through the database's own interface
// (RawRows): for output that streams many rows.
std::unique_ptr<RawRows> rawRows(const Database &db, Columns columns, const Filter &filter, const QStringList &only);

// The list read while a layout runs (through the database's own interface);
// `db` must outlive the stream.
std::shared_ptr<RowStream> rows(const Database &db, Columns columns, const Filter &filter);

} // namespace ReceiptListStore
