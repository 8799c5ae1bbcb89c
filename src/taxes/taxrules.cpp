#include "taxrules.h"

#include "data/money.h"

#include <QLocale>

#include <algorithm>

namespace {

Decimal d(const char *text)
{
    return Decimal::fromDouble(QByteArray(text).toDouble());
}

// Lei 14.848/2024 (MP 1.206/2024), from February 2024.
QVector<IrBracket> table2024()
{
    return {{d("0"), d("2259.20"), d("0"), d("0")},
            {d("2259.21"), d("2826.65"), d("7.5"), d("169.44")},
            {d("2826.66"), d("3751.05"), d("15"), d("381.44")},
            {d("3751.06"), d("4664.68"), d("22.5"), d("662.77")},
            {d("4664.69"), d("0"), d("27.5"), d("896.00")}};
}

// Lei 15.191/2025 (MP 1.294/2025), from May 2025.
QVector<IrBracket> table2025()
{
    return {{d("0"), d("2428.80"), d("0"), d("0")},
            {d("2428.81"), d("2826.65"), d("7.5"), d("182.16")},
            {d("2826.66"), d("3751.05"), d("15"), d("394.16")},
            {d("3751.06"), d("4664.68"), d("22.5"), d("675.49")},
            {d("4664.69"), d("0"), d("27.5"), d("908.73")}};
}

TaxParameters common(const char *ceiling, const char *discount)
{
    TaxParameters p;
    p.inssCeiling = d(ceiling);          // 11 % of the year's contribution ceiling
    p.dependantDeduction = d("189.59");  // Lei 9.250/1995 art. 4 III
    p.monthInss = true;
    p.simplifiedDiscount = d(discount);  // 25 % of the table's exempt band
    p.minimumIrrf = d("10.00");          // Lei 9.430/1996 art. 67
    p.sest = d("1.5");                   // Lei 8.706/1993 art. 7 II
    p.senat = d("1.0");
    p.sestWithinCeiling = true;          // Lei 8.212/1991 art. 28 III and §5
    return p;
}

} // namespace

TaxRuleSets::TaxRuleSets(QVector<TaxRuleSet> sets) : m_sets(std::move(sets))
{
    std::stable_sort(m_sets.begin(), m_sets.end(),
                     [](const TaxRuleSet &a, const TaxRuleSet &b) { return a.since < b.since; });
}

const TaxRuleSet *TaxRuleSets::inForceOn(QDate date) const
{
    const auto after = std::upper_bound(m_sets.cbegin(), m_sets.cend(), date,
                                        [](QDate day, const TaxRuleSet &set) { return day < set.since; });
    return after == m_sets.cbegin() ? nullptr : &*(after - 1);
}

const TaxRuleSets &TaxRuleSets::law()
{
    static const TaxRuleSets sets = [] {
        // Ceilings: 7,786.02 (2024), 8,157.41 (2025), 8,475.55 (2026) × 11 %.
        TaxParameters p2026 = common("932.31", "607.20");
        // Lei 15.270/2025 (art. 3-A of Lei 9.250/1995), from January 2026.
        p2026.reductionExempt = d("5000.00");
        p2026.reductionMax = d("312.89");
        p2026.reductionLimit = d("7350.00");
        p2026.reductionA = d("978.62");
        p2026.reductionB = d("0.133145");
        return TaxRuleSets({
            {QDate(2024, 2, 1), common("856.46", "564.80"), table2024()},
            {QDate(2025, 1, 1), common("897.32", "564.80"), table2024()},
            {QDate(2025, 5, 1), common("897.32", "607.20"), table2025()},
            {QDate(2026, 1, 1), p2026, table2025()},
        });
    }();
    return sets;
}

TaxParameterProblem parametersProblem(const TaxParameters &p)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    auto money = [&brazil](const Decimal &d) { return MoneyFormat::currency(Money::fromDecimal(d), brazil); };
    const struct
    {
        const char *column;
        const char *label;
        const Decimal &value;
    } values[] = {{"Inss", "Limite de INSS", p.inssCeiling},
                  {"Dep", "Valor Dependente", p.dependantDeduction},
                  {"DescSimp", "Desconto simplificado", p.simplifiedDiscount},
                  {"RedIsento", "Redução - isento até", p.reductionExempt},
                  {"RedLimite", "Redução - limite", p.reductionLimit},
                  {"RedA", "Redução - parcela fixa", p.reductionA},
                  {"RedB", "Redução - fator da renda", p.reductionB},
                  {"RedMax", "Redução - máximo até o limite de isenção", p.reductionMax},
                  {"MinIRRF", "IR mínimo retido", p.minimumIrrf},
                  {"Sest", "SEST (transporte)", p.sest},
                  {"Senat", "SENAT (transporte)", p.senat}};
    for (const auto &v : values) {
        if (v.value.isNegative())
            return {QLatin1String(v.column), QStringLiteral("\"%1\" não aceita valor negativo (0 desliga a regra)")
                                                 .arg(QString::fromUtf8(v.label))};
    }
    const Decimal hundred = Decimal::fromInteger(100);
    if (p.sest > hundred)
        return {QStringLiteral("Sest"), QStringLiteral("SEST e SENAT são percentuais da base de INSS: de 0 a 100")};
    if (p.senat > hundred)
        return {QStringLiteral("Senat"), QStringLiteral("SEST e SENAT são percentuais da base de INSS: de 0 a 100")};
    if (!p.reductionLimit.isZero() && p.reductionLimit < p.reductionExempt)
        return {QStringLiteral("RedLimite"),
                QStringLiteral("\"Redução - limite\" (%1) não pode ser menor que \"Redução - isento até\" (%2)")
                    .arg(money(p.reductionLimit), money(p.reductionExempt))};
    return {};
}

