#include "taxcalculator.h"

#include "data/dates.h"
#include "data/dberror.h"
#include "registries/receiptkind.h"

#include <algorithm>

namespace {

Decimal rate(double percent)
{
    return Decimal::fromDouble(percent).percent();
}

// What the month left of the INSS ceiling: the ceiling less what this
// source withheld in the month and less, at this payment's rate, the
// remuneration other payers withheld on (the ceiling limits the sum of the
// salários de contribuição: the rate falls on the ceiling less what others
// paid); never below zero.
Decimal ceilingLeft(const TaxParameters &p, const MonthSums &sums, double inssRate)
{
    return std::max(p.inssCeiling - sums.AcumINSS - sums.OutrasRemuneracao * rate(inssRate), Decimal());
}

} // namespace

TaxCalculator::TaxCalculator(TaxRuleSets sets) : m_sets(std::move(sets))
{
}

TaxCalculator::TaxCalculator(TaxParameters parameters, QVector<IrBracket> brackets)
    : m_sets({{earliestRuleDate(), std::move(parameters), std::move(brackets)}})
{
}

const TaxRuleSet &TaxCalculator::ruleSetOn(QDate date) const
{
    const TaxRuleSet *set = m_sets.inForceOn(date);
    if (!set)
        throw DbError(QStringLiteral("Não há regras de tributos em vigor em %1: cadastre uma vigência em "
                                     "Ferramentas → Config. INSS e IRRF.")
                          .arg(Dates::typed(date)));
    return *set;
}

ReceiptTaxes TaxCalculator::compute(const Payment &payment, const MonthSums &sums) const
{
    const TaxRuleSet &set = ruleSetOn(payment.date);
    const TaxParameters &p = set.parameters;
    const bool rent = payment.kind == ReceiptKind::AluguelDeImoveis;
    const bool transport = payment.kind == ReceiptKind::Transportes;
    const ServiceRates &rates = payment.rates;

    ReceiptTaxes t;
    t.Total = payment.amount;
    const Decimal valor = payment.amount.toDecimal();
    // What is left to withhold from: nothing withheld takes the net below zero.
    Money left = t.Total;
    const auto take = [&left](Money amount) {
        amount = std::clamp(amount, Money(), left);
        left -= amount;
        return amount;
    };

    Decimal irBase = valor * rate(rates.irBase);
    if (rent) {
        irBase = std::max(irBase - payment.rentCharges.toDecimal(), Decimal());
    } else {
        const Decimal inssBase = valor * rate(rates.inssBase);
        const Decimal inss = inssBase * rate(rates.inss);
        const Decimal room = ceilingLeft(p, sums, rates.inss);
        t.Inss = take(Money::fromDecimal(std::min(inss, room)));
        if (transport) {
            // Within the ceiling, on the part of the base whose INSS still
            // fitted under it: the base the INSS left over stands for.
            Decimal base = inssBase;
            if (p.sestWithinCeiling && !p.inssCeiling.isZero() && rates.inss > 0 && inss > room)
                base = Decimal::fromDouble(room.toDouble() * 100.0 / rates.inss);
            t.SestSenat = take(Money::fromDecimal(base * p.sest.percent()) + Money::fromDecimal(base * p.senat.percent()));
        }
        t.Iss = take(Money::fromDecimal(valor * rate(rates.iss)));
    }
    t.OutrasRemuneracao = Money::fromDecimal(sums.OutrasRemuneracao);
    t.OutrasInss = Money::fromDecimal(sums.OutrasINSS);
    t.Pensao = take(payment.alimonyAmount > Money() ? payment.alimonyAmount
                                                    : Money::fromDecimal(valor * rate(payment.alimonyPercent)));

    const Decimal income = sums.AcumBaseIR + irBase;
    // The month's INSS was withheld from the month's income: all of it is deducted.
    // So was the month's alimony; the simplified discount stands for all of
    // these when larger (Lei 9.250/1995 art. 4 II to IV).
    Decimal deductions = t.Inss.toDecimal() + (p.monthInss ? sums.AcumINSS : Decimal())
        + Decimal::fromInteger(payment.dependants) * p.dependantDeduction + t.Pensao.toDecimal() + sums.AcumPensao;
    if (p.simplifiedDiscount > deductions)
        deductions = p.simplifiedDiscount;
    // The month's tax less what the month already withheld, within what is
    // left of the amount; a month whose tax outgrew what was withheld (a tiny
    // receipt after a large one) takes the rest from later receipts.
    Money irrf = take(Money::fromDecimal(monthTax(set, income - deductions, income) - sums.AcumIRRF));
    // One of the minimum or less is not withheld; the month's later receipts
    // withhold it, as they take the month's tax less what was withheld.
    if (irrf <= std::max(Money::fromDecimal(p.minimumIrrf), Money())) {
        left += irrf;
        irrf = Money();
    }
    t.Irrf = irrf;
    t.Liquido = left;
    return t;
}

Decimal TaxCalculator::monthTax(const TaxRuleSet &set, const Decimal &x, const Decimal &income)
{
    // Tables are written in centavos ("up to 2826.65", "from 2826.66"), while
    // x may carry fractions of one; chosen at x itself, a base between two
    // rows would withhold nothing.
    const Decimal inCents = Decimal::fromCents(x.roundedCents());
    const Decimal zero;
    Decimal alicota;
    Decimal deduction;
    for (const IrBracket &b : set.brackets) {
        const bool openTop = inCents >= b.Piso && b.Teto == zero;
        const bool within = inCents >= b.Piso && inCents <= b.Teto && b.Teto != zero && b.Piso > zero;
        const bool firstRow = b.Piso == zero && inCents <= b.Teto;
        if (openTop || within || firstRow) {
            alicota = b.Alicota;
            deduction = b.Pdeducao;
            break;
        }
    }
    const Decimal tax = std::max(x * alicota.percent() - deduction, zero);
    const TaxParameters &p = set.parameters;
    if (p.reductionLimit.isZero())
        return tax;
    // Lei 9.250/1995 art. 3-A: up to RedIsento a reduction of up to RedMax,
    // then RedA - RedB x income up to RedLimite; never more than the tax.
    Decimal reduction;
    if (income <= p.reductionExempt)
        reduction = p.reductionMax.isZero() ? tax : p.reductionMax;
    else if (income <= p.reductionLimit)
        reduction = p.reductionA - p.reductionB * income;
    return std::max(tax - std::max(reduction, zero), zero);
}
