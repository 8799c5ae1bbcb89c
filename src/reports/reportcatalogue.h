#pragma once

#include "history/receiptlist.h"
#include "reports/reportviews.h"

#include <QList>
#include <QString>

class Database;
class QIODevice;

// Every report the program makes, described once: its name (the command
// line's word and the web's address), its menu item, the filters it applies
// and those it needs, the registers its codes are looked up in, and its
// outputs. zelvarin-cli, zelvarin-web and the main window's menu read it.
namespace ReportCatalogue {

enum class Filter {
    Period,         // "de" and "ate"
    Year,           // "ano"
    Month,          // "mes"
    Department,     // "secretaria"
    Supplier,       // "fornecedor"
    Classification, // "classificacao"
    Kind,           // "tipo"
};

enum class Family {
    ReceiptList,     // the receipts of a period, by ReceiptList::View
    TransportIr,     // the IR withheld on transport, over a period
    IncomeStatement, // a year's statements of income
    MonthSummary,    // the month's sums for the events
};

struct Report
{
    const char *name;
    const char *title;    // the menu item's caption (UTF-8)
    const char *menuItem; // the menu item's object name
    Family family;
    QList<Filter> filters;  // those it applies
    QList<Filter> required; // of those, the ones it cannot go without
    ReceiptList::View view = ReceiptList::View::Services; // the ReceiptList family's
    bool pdf = true;
    bool csv = true;
};

const QList<Report> &all();
// The report of that name; null when there is none.
const Report *find(const QString &name);
// Their names as a sentence lists them: "servicos, ..., comprovante ou resumo-mes".
QString names();

// A filter's option, as the web names it and the command line after "--".
QString option(Filter filter);
bool applies(const Report &report, Filter filter);
bool needs(const Report &report, Filter filter);

// The code filters (Department, Supplier, Classification): whether `code`
// is registered (ReceiptList::Empty, every one, always is), and the name
// the report's heading shows for it.
bool registered(const Database &db, Filter filter, const QString &code);
QString nameOf(const Database &db, Filter filter, const QString &code);
// The second code of a receipt list's filter: the classification, for a
// report that applies it, or else the supplier.
Filter secondFilter(const Report &report);

// A report of the ReceiptList or TransportIr family over `filter`: its
// printout (PDF) and its CSV (false, with `why`, when the CSV could not be
// written).
ReportViews::Printout printout(const Database &db, const Report &report, const ReceiptList::Filter &filter);
bool writeCsv(const Database &db, const Report &report, const ReceiptList::Filter &filter, QIODevice &out,
              QString *why);

} // namespace ReportCatalogue
