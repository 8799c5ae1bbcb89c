#include "transportir.h"

#include "data/dates.h"
#include "data/query.h"

namespace TransportIr {

QString listingStatement(const Filter &filter)
{
    QString sql = QStringLiteral("SELECT D1.NOME, D1.DEP, D.Data, D.Total, D.Inss, D.Irrf, D.Forn, D.Cod, D.Secretaria "
                                 "FROM \"tbRecibos.DB\" D, \"tbForn.DB\" D1 "
                                 "WHERE (D1.CODIGO = D.Forn) and (d.data between :di and :df) AND (D.Tipo = 'TRANSPORTES')");
    if (!filter.department.isEmpty())
        sql += QStringLiteral(" AND (D.Secretaria = :sec)");
    if (!filter.supplier.isEmpty())
        sql += QStringLiteral(" AND (D.Forn = :forn)");
    // Receipts of one day in the order they were issued: codes are numbered.
    return sql + QStringLiteral(" ORDER BY D1.NOME COLLATE PTBR, D.Forn, D.DATA, D.Cod");
}

void bind(Query &query, const Filter &filter)
{
    query.bind("di", filter.from).bind("df", filter.to);
    if (!filter.department.isEmpty())
        query.bind("sec", filter.department);
    if (!filter.supplier.isEmpty())
        query.bind("forn", filter.supplier);
}

QList<Supplier> load(const Database &db, const Filter &filter)
{
    QList<Supplier> out;
    Query q(db, listingStatement(filter));
    bind(q, filter);
    q.exec();
    while (q.next()) {
        const QString forn = q.value(6).toString();
        if (out.isEmpty() || out.last().forn != forn)
            out.append(Supplier{forn, q.value(0).toString(), q.value(1).toString(), {}, {}, {}, {}});
        Supplier &s = out.last();
        Receipt r;
        r.forn = forn;
        r.cod = q.value(7).toString();
        r.data = Dates::fromStored(q.value(2));
        r.total = Money::fromReais(q.value(3).toDouble());
        r.inss = Money::fromReais(q.value(4).toDouble());
        r.irrf = Money::fromReais(q.value(5).toDouble());
        s.total += r.total;
        s.inss += r.inss;
        s.irrf += r.irrf;
        s.receipts.append(r);
    }
    return out;
}

} // namespace TransportIr
