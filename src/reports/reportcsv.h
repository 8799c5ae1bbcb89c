#pragma once

#include "history/receiptlist.h"

#include <QString>

class Database;

// The period reports as CSV (UTF-8, ';'): a header with the grid's column
// titles, one line per receipt, then a line "TOTAL" with the window's totals
// under their columns. Amounts as 1234.56, dates as dd/MM/yyyy.
namespace ReportCsv {

QString receipts(const Database &db, ReceiptList::View view, const ReceiptList::Filter &filter);
QString transportIr(const Database &db, const QDate &from, const QDate &to);
QString field(const QString &text); // quoted when it needs to be

} // namespace ReportCsv
