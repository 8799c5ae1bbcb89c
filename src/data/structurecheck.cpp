#include "structurecheck.h"

#include "database.h"
#include "dberror.h"
#include "table.h"

#include <QSqlQuery>

namespace {
const QStringList SupplierFields{
    QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("ENDERECO"), QStringLiteral("CPF"),
    QStringLiteral("RG"), QStringLiteral("DEP"), QStringLiteral("CIDADE"), QStringLiteral("BAIRRO"),
    QStringLiteral("ESTADO"), QStringLiteral("CEP"), QStringLiteral("FONE"), QStringLiteral("DOC"),
    QStringLiteral("VEICULO"), QStringLiteral("PLACA"), QStringLiteral("CEL"), QStringLiteral("OBS"),
    QStringLiteral("Data"), QStringLiteral("PIS")};
}

QString GerarTabelas(const Database &db)
{
    Table probe(db, QStringLiteral("tbForn.DB"));
    try {
        probe.open(SupplierFields);
        probe.close();
        return {};
    } catch (const DbError &error) {
        probe.close();
        QStringList withoutPis = SupplierFields;
        withoutPis.removeLast();
        try {
            probe.open(withoutPis);
            probe.close();
        } catch (const DbError &) {
            return error.message(); // something else than PIS is wrong
        }
        try {
            db.exec(QStringLiteral("ALTER TABLE tbForn ADD PIS VARCHAR(20)"));
        } catch (const DbError &alter) {
            return alter.message();
        }
        return {};
    }
}

int PreencherProgramas(const Database &db)
{
    QSqlQuery query(db.connection());
    if (!query.exec(QStringLiteral("UPDATE TBRECIBOS SET PROGRAMA = '000001' where PROGRAMA IS NULL")))
        return -1;
    return query.numRowsAffected();
}
