#pragma once

#include "data/money.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;
class Query;

// IR withheld on transport receipts of a period: each supplier (by name) with
// its receipts (by date, then in the order issued) and subtotals.
namespace TransportIr {

inline const QString LayoutFile = QStringLiteral("RelIRTransportes.rav");
inline constexpr const char *ListView = "rvConectIRTransp";
inline constexpr const char *HeadingView = "rvTempIRTransp";

struct Filter
{
    QDate from;
    QDate to;
    QString department; // a department's code; empty: every one
    QString supplier;   // a supplier's code; empty: every one
};

struct Receipt
{
    QString cod;
    QString forn;
    QDate data;
    Money total;
    Money inss;
    Money irrf;
};

struct Supplier
{
    QString forn;
    QString nome;
    QString dep;
    QList<Receipt> receipts;
    Money total;
    Money inss;
    Money irrf;
};

// The transport receipts of the filter, each with its supplier's name and
// dependants, in the report's order: supplier by name (then code), date,
// receipt code, the same on every engine. Columns: NOME, DEP, Data, Total,
// Inss, Irrf, Forn, Cod, Secretaria. Binds :di, :df and, when filtered,
// :sec and :forn (see bind()).
QString listingStatement(const Filter &filter);
void bind(Query &query, const Filter &filter);

// The listing grouped by supplier, read whole: for tests and short periods.
QList<Supplier> load(const Database &db, const Filter &filter);

} // namespace TransportIr
