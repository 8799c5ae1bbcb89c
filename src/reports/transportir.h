#pragma once

#include "data/money.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;

// IR withheld on transport receipts of a period: each supplier (by name) with
// its receipts (by date) and subtotals.
namespace TransportIr {

struct Receipt
{
    QString forn;
    QDate data;
    Money total;
    Money inss;
    Money irrf;
    Money liquido;
    QString serv;
    double baseIR = 0;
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

// The report's master (one row per supplier, by name) and detail (every
// transport receipt of the period, by supplier and date; a supplier's rows are
// those whose forn is its Forn).
QString supplierStatement();
QString receiptStatement();
// The same receipts in one statement, each with its supplier's name and
// dependants, in the report's order (supplier by name, then by date).
QString listingStatement();

QList<Supplier> load(const Database &db, const QDate &from, const QDate &to);

} // namespace TransportIr
