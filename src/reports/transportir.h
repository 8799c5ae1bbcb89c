#pragma once

#include "data/money.h"

#include <QDate>
#include <QList>
#include <QString>

// IR withheld on transport receipts of a period: each supplier (by name) with
// its receipts (by date, then in the order issued) and subtotals. The
// reports' store (ReportStore) reads them.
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

} // namespace TransportIr
