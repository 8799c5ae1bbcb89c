#include "monthlookback.h"

#include "data/dberror.h"
#include "data/digits.h"

#include <algorithm>

namespace {

// A stored amount that can be added; an empty or non-numeric one cannot.
Decimal addable(const QVariant &value, const QString &code, const char *column)
{
    bool ok = false;
    const double number = value.isNull() ? 0 : value.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("O recibo %1 do mesmo mês tem o valor %2 %3. Corrija-o em \"Manutenção de "
                                     "Recibos\" antes de emitir outro recibo para este fornecedor.")
                          .arg(code, QLatin1String(column),
                               value.isNull() ? QStringLiteral("vazio")
                                              : QStringLiteral("inválido ('%1')").arg(value.toString().left(40))));
    return Decimal::fromDouble(number);
}

} // namespace

MonthKey MonthKey::of(const QString &cnpj, const QString &cpf, const QString &secretaria, const QString &fornecedor)
{
    const QString digits = digitsOnly(cnpj);
    return {digits, payingSource(digits), digitsOnly(cpf), secretaria, fornecedor};
}

QString MonthKey::payingSource(const QString &cnpjDigits)
{
    return cnpjDigits.size() == 14 ? cnpjDigits.left(8) : cnpjDigits;
}

QString MonthKey::payingSourceSql(const QString &digitsExpression)
{
    return QStringLiteral("CASE WHEN LENGTH(%1) = 14 THEN SUBSTR(%1, 1, 8) ELSE %1 END").arg(digitsExpression);
}

QString MonthKey::lockName() const
{
    return QStringLiteral("recibo/%1/%2").arg(source.isEmpty() ? QStringLiteral("sec:") + secretaria : source,
                                              cpf.isEmpty() ? QStringLiteral("forn:") + fornecedor : cpf);
}

namespace {

void add(MonthSums &sums, const MonthSums::Row &row)
{
    if (row[0].isNull()) { // another payer of the month
        sums.OutrasRemuneracao += addable(row[7], QStringLiteral("de outra fonte"), "Remuneracao");
        sums.OutrasINSS += addable(row[8], QStringLiteral("de outra fonte"), "Inss");
        return;
    }
    const QString code = row[0].toString();
    Decimal base = addable(row[1], code, "Total") * addable(row[2], code, "BaseIR").percent();
    // A landlord's charges come out of the rent's base.
    if (!row[5].isNull())
        base -= addable(row[5], code, "Encargos");
    sums.AcumBaseIR += std::max(base, Decimal());
    sums.AcumIRRF += addable(row[3], code, "Irrf");
    sums.AcumINSS += addable(row[4], code, "Inss");
    if (!row[6].isNull())
        sums.AcumPensao += addable(row[6], code, "Pensao");
}

[[noreturn]] void failed(const DbError &error)
{
    if (error.kind() != DbError::Kind::Other)
        throw error;
    throw DbError(QStringLiteral("Não foi possível somar os recibos do mês deste fornecedor: %1").arg(error.message()),
                  error.kind(), error.details());
}

} // namespace

MonthSums MonthSums::of(int count, const std::function<Row(int)> &row)
{
    MonthSums sums;
    try {
        for (int i = 0; i < count; ++i)
            ::add(sums, row(i));
    } catch (const DbError &error) {
        failed(error);
    }
    return sums;
}

void MonthSums::add(const Row &row)
{
    ::add(*this, row);
}

void MonthSums::cannotSum(const DbError &error)
{
    failed(error);
}
