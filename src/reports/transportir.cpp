#include "transportir.h"
#include "data/dates.h"

#include "data/query.h"

#include <QHash>

namespace TransportIr {

QString supplierStatement()
{
    return QStringLiteral("SELECT D.Forn, D1.NOME, D1.DEP FROM \"tbRecibos.DB\" D, \"tbForn.DB\" D1 "
                          "WHERE (D1.CODIGO = D.Forn) and (d.data between :di and :df) AND (D.Tipo = 'TRANSPORTES') "
                          "GROUP BY D.Forn, D1.NOME, D1.DEP ORDER BY D1.NOME COLLATE PTBR");
}

QString receiptStatement()
{
    return QStringLiteral("SELECT D.forn, D.Total, D.Inss, D.Irrf, D.Liquido, D.Tipo, D.Data, D.Serv, D.BaseIR "
                          "FROM \"tbRecibos.DB\" D "
                          "WHERE (d.data between :di and :df) AND (D.Tipo = 'TRANSPORTES') "
                          "ORDER BY D.forn, D.DATA");
}

QString listingStatement()
{
    return QStringLiteral("SELECT D1.NOME, D1.DEP, D.Data, D.Total, D.Inss, D.Irrf, D.Forn "
                          "FROM \"tbRecibos.DB\" D, \"tbForn.DB\" D1 "
                          "WHERE (D1.CODIGO = D.Forn) and (d.data between :di and :df) AND (D.Tipo = 'TRANSPORTES') "
                          "ORDER BY D1.NOME COLLATE PTBR, D.Forn, D.DATA");
}

QList<Supplier> load(const Database &db, const QDate &from, const QDate &to)
{
    QList<Supplier> out;
    QHash<QString, int> bySupplier;
    Query master(db, supplierStatement());
    master.bind("di", from).bind("df", to).exec();
    while (master.next()) {
        bySupplier.insert(master.value(0).toString(), out.size());
        out.append(Supplier{master.value(0).toString(), master.value(1).toString(), master.value(2).toString(), {}, {}, {}, {}});
    }

    Query detail(db, receiptStatement());
    detail.bind("di", from).bind("df", to).exec();
    while (detail.next()) {
        const auto found = bySupplier.constFind(detail.value(0).toString());
        if (found == bySupplier.cend())
            continue; // a supplier no longer registered is not listed
        Supplier &s = out[*found];
        Receipt r;
        r.forn = detail.value(0).toString();
        r.total = Money::fromReais(detail.value(1).toDouble());
        r.inss = Money::fromReais(detail.value(2).toDouble());
        r.irrf = Money::fromReais(detail.value(3).toDouble());
        r.liquido = Money::fromReais(detail.value(4).toDouble());
        r.data = Dates::fromStored(detail.value(6));
        r.serv = detail.value(7).toString();
        r.baseIR = detail.value(8).toDouble();
        s.total += r.total;
        s.inss += r.inss;
        s.irrf += r.irrf;
        s.receipts.append(r);
    }
    return out;
}

} // namespace TransportIr
