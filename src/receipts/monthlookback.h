#pragma once

#include "data/decimal.h"
#include "data/query.h"

#include <QDate>
#include <QString>

class Database;

// What a supplier's receipts of one calendar month in one department add up to.
struct MonthSums
{
    Decimal AcumBaseIR; // sum of Total × BaseIR / 100
    Decimal AcumIRRF;   // sum of Irrf
    Decimal AcumINSS;   // sum of Inss
};

// The look-back statement prepared once, for a batch of receipts.
class MonthLookBack
{
public:
    explicit MonthLookBack(const Database &db);
    // As monthSums below.
    MonthSums sums(const QString &secretaria, const QString &fornecedor, QDate data);

private:
    Query m_query;
};

// Sums every stored receipt of `fornecedor` in `secretaria` issued in the
// calendar month of `data`, of any kind, printed or not. Never fails: a
// failure (a receipt with an empty amount, an unreadable table) ends the
// look-back silently and the sums reached so far are returned.
MonthSums monthSums(const Database &db, const QString &secretaria, const QString &fornecedor, QDate data);

// The look-back statement, parameters :Se, :FO, :DI and :DF.
QString lookBackStatement();
