#include "monthlookback.h"

#include "data/dberror.h"
#include "data/query.h"

namespace {

// A stored amount that can be added; an empty or non-numeric one cannot.
Decimal addable(const QVariant &value)
{
    bool ok = false;
    const double number = value.isNull() ? 0 : value.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' não é um valor válido").arg(value.toString()));
    return Decimal::fromDouble(number);
}

} // namespace

QString lookBackStatement()
{
    // Served by ixRecibos_SecFornData (Secretaria, Forn, Data); the order only
    // makes the sums of an interrupted look-back reproducible.
    return QStringLiteral("SELECT Total, BaseIR, Irrf, Inss FROM \"tbRecibos.DB\" Tbrecibos "
                          "WHERE (Secretaria = :Se) AND (Data >= :DI) AND (Data <= :DF) AND (Forn = :FO) "
                          "ORDER BY Data, Cod");
}

MonthLookBack::MonthLookBack(const Database &db) : m_query(db, lookBackStatement())
{
}

MonthSums MonthLookBack::sums(const QString &secretaria, const QString &fornecedor, QDate data)
{
    MonthSums sums;
    try {
        const QDate first(data.year(), data.month(), 1);
        m_query.bind(QStringLiteral("Se"), secretaria)
            .bind(QStringLiteral("FO"), fornecedor)
            .bind(QStringLiteral("DI"), first)
            .bind(QStringLiteral("DF"), first.addDays(first.daysInMonth() - 1))
            .exec();
        while (m_query.next()) {
            sums.AcumBaseIR += addable(m_query.value(0)) * addable(m_query.value(1)).percent();
            sums.AcumIRRF += addable(m_query.value(2));
            sums.AcumINSS += addable(m_query.value(3));
        }
    } catch (...) {
    }
    m_query.finish();
    return sums;
}

MonthSums monthSums(const Database &db, const QString &secretaria, const QString &fornecedor, QDate data)
{
    try {
        return MonthLookBack(db).sums(secretaria, fornecedor, data);
    } catch (...) {
        return {};
    }
}
