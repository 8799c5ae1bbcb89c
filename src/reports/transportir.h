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

// The supplier statement and the per-supplier receipt statement, as the
// report's master and detail.
QString supplierStatement();
QString receiptStatement();

QList<Supplier> load(const Database &db, const QDate &from, const QDate &to);

} // namespace TransportIr
