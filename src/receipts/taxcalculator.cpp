#include "taxcalculator.h"

#include "data/dberror.h"
#include "data/query.h"
#include "receipts/amountinwords.h"
#include "receipts/receiptkind.h"

#include <algorithm>

namespace {

// An empty parameter counts as zero.
Decimal orZero(const QVariant &value)
{
    return value.isNull() ? Decimal() : Decimal::fromDouble(value.toDouble());
}

Decimal rate(double percent)
{
    return Decimal::fromDouble(percent).percent();
}

} // namespace

TaxCalculator::TaxCalculator(TaxParameters parameters, QVector<IrBracket> brackets)
    : m_parameters(std::move(parameters)), m_brackets(std::move(brackets))
{
}

TaxCalculator TaxCalculator::load(const Database &db)
{
    Query row(db, QStringLiteral("SELECT Inss, Dep, InssMes, DescSimp, RedIsento, RedLimite, RedA, RedB, MinIRRF "
                                 "FROM \"tbCod.DB\" ORDER BY rowid LIMIT 1"));
    row.exec();
    if (!row.next())
        throw DbError(QStringLiteral("A tabela tbCod não tem a linha dos parâmetros"));
    TaxParameters parameters;
    parameters.inssCeiling = orZero(row.value(0));
    parameters.dependantDeduction = orZero(row.value(1));
    parameters.monthInss = !orZero(row.value(2)).isZero();
    parameters.simplifiedDiscount = orZero(row.value(3));
    parameters.reductionExempt = orZero(row.value(4));
    parameters.reductionLimit = orZero(row.value(5));
    parameters.reductionA = orZero(row.value(6));
    parameters.reductionB = orZero(row.value(7));
    parameters.minimumIrrf = orZero(row.value(8));

    QVector<IrBracket> brackets;
    Query table(db, QStringLiteral("SELECT Piso, Teto, Alicota, Pdeducao FROM \"tbIR.db\" ORDER BY Cod"));
    table.exec();
    while (table.next())
        brackets.append({orZero(table.value(0)), orZero(table.value(1)), orZero(table.value(2)), orZero(table.value(3))});
    return TaxCalculator(parameters, brackets);
}

ReceiptTaxes TaxCalculator::computeFor(const Database &db, const PrintListEntry &entry)
{
    checkFitsInWords(entry.Valor);
    const MonthSums sums = monthSums(db, entry.CodSec, entry.CodForn, entry.data);
    return load(db).compute(entry, sums);
}

ReceiptTaxes TaxCalculator::compute(const PrintListEntry &entry, const MonthSums &sums) const
{
    checkFitsInWords(entry.Valor);
    ReceiptTaxes t;
    t.Total = entry.Valor;
    t.Inss = inssWithholding(entry, sums);
    const Decimal irBase = t.Total.toDecimal() * rate(entry.BaseIR);
    t.Irrf = incomeTaxWithholding(entry.Dep, irBase, t.Inss, sums);
    t.Iss = Money::fromDecimal(entry.Valor.toDecimal() * rate(entry.ISS));
    // What a receipt withholds comes out of what it pays: a month whose tax
    // outgrew what was withheld (an earlier rent, a tiny receipt) takes the
    // rest from later receipts instead of paying a negative amount.
    t.Irrf = std::min(t.Irrf, std::max(t.Total - t.Inss - t.Iss, Money()));
    if (entry.Tipo == ReceiptKind::AluguelDeImoveis)
        t.Inss = t.Iss = t.Irrf = Money();
    t.Liquido = t.Total - ((t.Inss + t.Iss) + t.Irrf);
    return t;
}

Money TaxCalculator::inssWithholding(const PrintListEntry &entry, const MonthSums &sums) const
{
    const Decimal raw = entry.Valor.toDecimal() * rate(entry.BaseInss) * rate(entry.Inss);
    const Decimal &ceiling = m_parameters.inssCeiling;
    if (sums.AcumINSS >= ceiling)
        return Money();
    if (raw + sums.AcumINSS >= ceiling)
        return Money::fromDecimal(ceiling - sums.AcumINSS);
    return Money::fromDecimal(raw);
}

Money TaxCalculator::incomeTaxWithholding(int dependants, const Decimal &irBase, Money inss, const MonthSums &sums) const
{
    const Decimal income = sums.AcumBaseIR + irBase;
    // The month's INSS was withheld from the month's income: all of it is deducted.
    Decimal deductions = inss.toDecimal() + (m_parameters.monthInss ? sums.AcumINSS : Decimal())
        + Decimal::fromInteger(dependants) * m_parameters.dependantDeduction;
    if (m_parameters.simplifiedDiscount > deductions)
        deductions = m_parameters.simplifiedDiscount;
    const Money irrf = Money::fromDecimal(monthTax(income - deductions, income) - sums.AcumIRRF);
    // A withholding cannot be negative: it would pay the supplier more than
    // the gross amount less the taxes. One of the minimum or less is not
    // withheld; the month's later receipts withhold it, as they take the
    // month's tax less what was withheld.
    if (irrf <= std::max(Money::fromDecimal(m_parameters.minimumIrrf), Money()))
        return Money();
    return irrf;
}

Decimal TaxCalculator::monthTax(const Decimal &x, const Decimal &income) const
{
    // Tables are written in centavos ("up to 2826.65", "from 2826.66"), while
    // x may carry fractions of one; chosen at x itself, a base between two
    // rows would withhold nothing.
    const Decimal inCents = Decimal::fromCents(x.roundedCents());
    const Decimal zero;
    Decimal alicota;
    Decimal deduction;
    for (const IrBracket &b : m_brackets) {
        const bool openTop = inCents >= b.Piso && b.Teto == zero;
        const bool within = inCents >= b.Piso && inCents <= b.Teto && b.Teto != zero && b.Piso > zero;
        const bool firstRow = b.Piso == zero && inCents <= b.Teto;
        if (openTop || within || firstRow) {
            alicota = b.Alicota;
            deduction = b.Pdeducao;
            break;
        }
    }
    Decimal tax = x * alicota.percent() - deduction;
    const TaxParameters &p = m_parameters;
    if (p.reductionLimit.isZero())
        return tax;
    if (income <= p.reductionExempt)
        return zero;
    if (income <= p.reductionLimit) {
        tax -= p.reductionA - p.reductionB * income;
        return std::max(tax, zero);
    }
    return tax;
}
