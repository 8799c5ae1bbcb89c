#include "taxcalculator.h"

#include "data/dberror.h"
#include "data/query.h"
#include "receipts/extenso.h"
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
    Query row(db, QStringLiteral("SELECT Inss, Dep FROM \"tbCod.DB\" ORDER BY rowid LIMIT 1"));
    row.exec();
    if (!row.next())
        throw DbError(QStringLiteral("A tabela tbCod não tem a linha dos parâmetros"));
    TaxParameters parameters{orZero(row.value(0)), orZero(row.value(1))};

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
    const MonthSums sums = PegarAcumulosContas(db, entry.CodSec, entry.CodForn, entry.data);
    return load(db).compute(entry, sums);
}

ReceiptTaxes TaxCalculator::compute(const PrintListEntry &entry, const MonthSums &sums) const
{
    checkFitsInWords(entry.Valor);
    ReceiptTaxes t;
    t.Total = entry.Valor;
    t.Inss = pegarValorINSS(entry, sums);
    const Decimal irBase = t.Total.toDecimal() * rate(entry.BaseIR);
    t.Irrf = PegarIR(entry.Dep, irBase, t.Inss, sums);
    t.Iss = Money::fromDecimal(entry.Valor.toDecimal() * rate(entry.ISS));
    if (entry.Tipo == ReceiptKind::AluguelDeImoveis)
        t.Inss = t.Iss = t.Irrf = Money();
    t.Liquido = t.Total - ((t.Inss + t.Iss) + t.Irrf);
    return t;
}

Money TaxCalculator::pegarValorINSS(const PrintListEntry &entry, const MonthSums &sums) const
{
    const Decimal raw = entry.Valor.toDecimal() * rate(entry.BaseInss) * rate(entry.Inss);
    const Decimal &ceiling = m_parameters.inssCeiling;
    if (sums.AcumINSS >= ceiling)
        return Money();
    if (raw + sums.AcumINSS >= ceiling)
        return Money::fromDecimal(ceiling - sums.AcumINSS);
    return Money::fromDecimal(raw);
}

Money TaxCalculator::PegarIR(int dependants, const Decimal &irBase, Money inss, const MonthSums &sums) const
{
    const Decimal x = sums.AcumBaseIR + irBase
        - Decimal::fromInteger(dependants) * m_parameters.dependantDeduction - inss.toDecimal();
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
    const Money irrf = Money::fromDecimal(x * alicota.percent() - (sums.AcumIRRF + deduction));
    // A withholding cannot be negative: it would pay the supplier more than
    // the gross amount less the taxes.
    return std::max(irrf, Money());
}
