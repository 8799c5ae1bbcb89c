#pragma once

#include "data/decimal.h"
#include "data/money.h"
#include "receipts/monthlookback.h"
#include "receipts/printlistentry.h"

#include <QVector>

class Database;

// The tax parameters of tbCod.
struct TaxParameters
{
    Decimal inssCeiling;        // Inss: most INSS withheld per supplier, department and month
    Decimal dependantDeduction; // Dep: taken from the IRRF base per dependant
};

// One row of the IRRF table tbIR. Teto 0: no upper bound.
struct IrBracket
{
    Decimal Piso;
    Decimal Teto;
    Decimal Alicota; // percent
    Decimal Pdeducao;
};

// The amounts of one receipt, each rounded to cents.
struct ReceiptTaxes
{
    Money Total;
    Money Inss;
    Money Iss;
    Money Irrf;
    Money Liquido;
};

// Computes the taxes withheld on a receipt from the parameters, the IRRF
// brackets (in code order) and the month sums of its supplier and department.
// Every amount is exact until it is rounded to cents, and later steps use the
// rounded values.
class TaxCalculator
{
public:
    TaxCalculator(TaxParameters parameters, QVector<IrBracket> brackets);
    // Reads the parameter row of tbCod and the brackets of tbIR. Throws
    // DbError (a missing parameter row, an unreadable table).
    static TaxCalculator load(const Database &db);

    // Look-back, parameters and amounts of one print-list entry, as receipt
    // generation needs them before it stores the receipt. Throws DbError
    // "Valor muito grande!" for an amount that cannot be written in words.
    static ReceiptTaxes computeFor(const Database &db, const PrintListEntry &entry);

    // The amounts, with the sums of the entry's own look-back. Rent receipts
    // withhold nothing.
    ReceiptTaxes compute(const PrintListEntry &entry, const MonthSums &sums) const;

    // INSS of the entry, up to what remains of the monthly ceiling.
    Money pegarValorINSS(const PrintListEntry &entry, const MonthSums &sums) const;
    // IRRF on the month's base (earlier receipts plus `irBase`) less dependants
    // and this receipt's INSS, less what the month already withheld; never
    // below zero.
    Money PegarIR(int dependants, const Decimal &irBase, Money inss, const MonthSums &sums) const;

    const TaxParameters &parameters() const { return m_parameters; }
    const QVector<IrBracket> &brackets() const { return m_brackets; }

private:
    TaxParameters m_parameters;
    QVector<IrBracket> m_brackets;
};
