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

MonthSums PegarAcumulosContas(const Database &db, const QString &secretaria, const QString &fornecedor, QDate data)
{
    MonthSums sums;
    try {
        const QDate first(data.year(), data.month(), 1);
        Query query(db, lookBackStatement());
        query.bind(QStringLiteral("Se"), secretaria)
            .bind(QStringLiteral("FO"), fornecedor)
            .bind(QStringLiteral("DI"), first)
            .bind(QStringLiteral("DF"), first.addDays(first.daysInMonth() - 1))
            .exec();
        while (query.next()) {
            sums.AcumBaseIR += addable(query.value(0)) * addable(query.value(1)).percent();
            sums.AcumIRRF += addable(query.value(2));
            sums.AcumINSS += addable(query.value(3));
        }
    } catch (...) {
    }
    return sums;
}
