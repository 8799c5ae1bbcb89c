#pragma once

#include "data/decimal.h"
#include "data/money.h"
#include "receipts/monthlookback.h"
#include "receipts/printlistentry.h"

#include <QVector>

class Database;

// The tax parameters of tbCod. Each rule added on top of the table and the
// INSS and dependant deductions is switched off by a zero.
struct TaxParameters
{
    Decimal inssCeiling;        // Inss: most INSS withheld per supplier, department and month
    Decimal dependantDeduction; // Dep: taken from the IRRF base per dependant
    bool monthInss = false;     // InssMes: deduct the INSS of the whole month, not only this receipt's
    Decimal simplifiedDiscount; // DescSimp: monthly discount used when the deductions are smaller
    Decimal reductionExempt;    // RedIsento: no IRRF up to this monthly income
    Decimal reductionLimit;     // RedLimite: reduction RedA - RedB x income up to this income; 0 = off
    Decimal reductionA;         // RedA
    Decimal reductionB;         // RedB
    Decimal minimumIrrf;        // MinIRRF: an IRRF of this or less is not withheld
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
    Money inssWithholding(const PrintListEntry &entry, const MonthSums &sums) const;
    // IRRF on the month's income (earlier receipts plus `irBase`) less the
    // deductions (or the simplified discount), with the monthly reduction,
    // less what the month already withheld; never below zero, nothing when it
    // is no more than the minimum.
    Money incomeTaxWithholding(int dependants, const Decimal &irBase, Money inss, const MonthSums &sums) const;
    // The month's tax before what was already withheld: the table at the
    // taxable base `x`, then the reduction for the month's income `income`.
    Decimal monthTax(const Decimal &x, const Decimal &income) const;

    const TaxParameters &parameters() const { return m_parameters; }
    const QVector<IrBracket> &brackets() const { return m_brackets; }

private:
    TaxParameters m_parameters;
    QVector<IrBracket> m_brackets;
};
