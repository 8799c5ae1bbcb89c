#pragma once

#include "data/decimal.h"

#include <QDate>
#include <QVector>

// The parameters of one rule set. Each rule added on top of the table and the
// INSS and dependant deductions is switched off by a zero.
struct TaxParameters
{
    Decimal inssCeiling;        // Inss: most INSS withheld per beneficiary, paying source and month
    Decimal dependantDeduction; // Dep: taken from the IRRF base per dependant
    bool monthInss = false;     // InssMes: deduct the INSS of the whole month, not only this receipt's
    Decimal simplifiedDiscount; // DescSimp: monthly discount used when the deductions are smaller
    Decimal reductionExempt;    // RedIsento: income up to this is reduced by up to RedMax
    Decimal reductionLimit;     // RedLimite: reduction RedA - RedB x income up to this income; 0 = off
    Decimal reductionA;         // RedA
    Decimal reductionB;         // RedB
    Decimal reductionMax;       // RedMax: the most the reduction takes up to RedIsento; 0 = the whole tax
    Decimal minimumIrrf;        // MinIRRF: an IRRF of this or less is not withheld
    Decimal sest;               // Sest: percent of a transport receipt's INSS base
    Decimal senat;              // Senat: likewise
    // SestTeto: SEST and SENAT only on the part of the INSS base that still
    // fits under the month's ceiling (the driver's salário de contribuição is
    // limited to it: Lei 8.706/1993 art. 7 II; Lei 8.212/1991 art. 28 III, §5).
    bool sestWithinCeiling = false;
};

// One row of the IRRF table tbIR. Teto 0: no upper bound.
struct IrBracket
{
    Decimal Piso;
    Decimal Teto;
    Decimal Alicota; // percent
    Decimal Pdeducao;
};

// The rules in force from `since` until the next set's date.
struct TaxRuleSet
{
    QDate since;
    TaxParameters parameters;
    QVector<IrBracket> brackets; // searched in this order
};

// Every rule set, oldest first.
class TaxRuleSets
{
public:
    TaxRuleSets() = default;
    explicit TaxRuleSets(QVector<TaxRuleSet> sets); // any order
    // The set in force on `date`: the latest whose date is not after it; null
    // before the first.
    const TaxRuleSet *inForceOn(QDate date) const;
    const QVector<TaxRuleSet> &sets() const { return m_sets; }
    bool isEmpty() const { return m_sets.isEmpty(); }

    // The sets of the law from February 2024, as a new database holds them.
    static const TaxRuleSets &law();

private:
    QVector<TaxRuleSet> m_sets;
};

// The date of a set made from a database's single set of parameters: it
// applies to every receipt.
inline QDate earliestRuleDate()
{
    return QDate(1900, 1, 1);
}

// What is wrong with a rule set's parameters, named as the settings window
// labels them: a negative value, SEST or SENAT above 100 %, a reduction limit
// below the income exempt from it (0 switches the reduction off). `column` is
// the parameter's column ("RedLimite"); both empty when the parameters hold
// together.
struct TaxParameterProblem
{
    QString column;
    QString message;
};
TaxParameterProblem parametersProblem(const TaxParameters &parameters);

