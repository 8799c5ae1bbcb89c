#pragma once

#include "data/decimal.h"
#include "data/money.h"
#include "monthlookback.h"
#include "payment.h"
#include "taxrules.h"

#include <QVector>

// The amounts of one receipt, each rounded to cents.
struct ReceiptTaxes
{
    Money Total;
    Money Inss;
    Money Iss;
    Money Irrf;
    Money SestSenat;
    Money Pensao; // court-ordered alimony paid out of it
    Money Liquido;
    // What other payers paid the beneficiary in the month and withheld of
    // INSS, as the ceiling took them.
    Money OutrasRemuneracao;
    Money OutrasInss;
};

// Computes the taxes withheld on a receipt with the rule set in force on its
// date and the month sums of its beneficiary and paying source. Every amount
// is exact until it is rounded to cents, and later steps use the rounded
// values.
class TaxCalculator
{
public:
    explicit TaxCalculator(TaxRuleSets sets);
    // One set for every date.
    TaxCalculator(TaxParameters parameters, QVector<IrBracket> brackets);
    // The amounts, with the sums of the payment's own look-back. Throws
    // DbError for a date no rule set covers.
    //
    // Services and transport withhold INSS (up to the month's ceiling) and
    // ISS; transport also SEST and SENAT on its INSS base (only the part
    // within the ceiling, where the rule set says so); rent neither, only
    // IRRF on its base less the landlord's charges. Every kind withholds IRRF
    // on the month's income. Each withholding takes at most what the ones
    // before it left of the amount, so the net is never negative; an IRRF of
    // the minimum or less, after that, is not withheld.
    ReceiptTaxes compute(const Payment &payment, const MonthSums &sums) const;

    // The rule set in force on `date`; throws DbError when there is none.
    const TaxRuleSet &ruleSetOn(QDate date) const;

    // The month's tax before what was already withheld: the table at the
    // taxable base `x`, then the reduction for the month's income `income`.
    static Decimal monthTax(const TaxRuleSet &set, const Decimal &x, const Decimal &income);

private:
    TaxRuleSets m_sets;
};
