#pragma once

#include "history/receiptlist.h"
#include "reports/transportir.h"

#include <QString>

class Database;

// The period reports as CSV (UTF-8, ';'): a header with the grid's column
// titles, one line per receipt, then a line "TOTAL" with the window's totals
// under their columns. Amounts as 1234.56, dates as dd/MM/yyyy. Each line is
// written as its row is read (only the columns printed are read); the totals
// are added up on the way, in centavos as the windows do.
class QIODevice;

namespace ReportCsv {

// False when the device refused a write (its error string in *error);
// throws DbError when a statement fails.
bool receipts(const Database &db, ReceiptList::View view, const ReceiptList::Filter &filter, QIODevice &out,
              QString *error = nullptr);
bool transportIr(const Database &db, const TransportIr::Filter &filter, QIODevice &out, QString *error = nullptr);
QString field(const QString &text); // quoted when it needs to be

} // namespace ReportCsv
