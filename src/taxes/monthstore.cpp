#include "monthstore.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/dialect.h"

namespace {

// What every look-back reads of a receipt.
const QString LookBackColumns = QStringLiteral(
    "SELECT r.Cod, r.Total, COALESCE(r.BaseIR, (SELECT s.BaseIR FROM tbServicos s WHERE s.Doc = r.Serv), 100), "
    "r.Irrf, r.Inss, r.Encargos, r.Pensao, CAST(NULL AS NUMERIC(15,2)), CAST(NULL AS NUMERIC(15,2)) ");

// ... and of the supplier's other payers of the month (by its primary key).
QString otherSources(const QString &supplier, const QString &month)
{
    return QStringLiteral(" UNION ALL SELECT NULL, 0, 0, 0, 0, NULL, NULL, o.Remuneracao, o.Inss FROM tbOutrasFontes o "
                          "WHERE o.Forn = %1 AND o.Mes = %2")
        .arg(supplier, month);
}

// The key's paying source and CPF, worked out by the server from the rows
// MonthKey::of reads them from, as it works them out; each a value the server
// works out once per statement, so that the look-back is served by its index.
QString serverSource(const Dialect &dialect)
{
    return QStringLiteral("(SELECT %1)").arg(MonthKey::payingSourceSql(dialect.digits(
        QStringLiteral("COALESCE((SELECT CNPJ FROM tbSec WHERE COD = :SE ORDER BY rowid LIMIT 1), '')"))));
}
QString serverCpf(const Dialect &dialect)
{
    return QStringLiteral("(SELECT %1)").arg(dialect.digits(
        QStringLiteral("COALESCE((SELECT CPF FROM tbForn WHERE CODIGO = :FO ORDER BY rowid LIMIT 1), '')")));
}

} // namespace

QString MonthStore::statement(Seek seek)
{
    // Served by ixRecibos_RaizCpfData (RaizFonte, CpfForn, Data)...
    if (seek == Seek::ByCpf)
        return LookBackColumns + QStringLiteral(
            "FROM tbRecibos r WHERE r.RaizFonte = :CN AND r.CpfForn = :CP AND r.Data >= :DI AND r.Data <= :DF "
            "AND (:CN2 <> '' OR r.Secretaria = :SE)") + otherSources(QStringLiteral(":FO2"), QStringLiteral(":DI2"));
    // ... and by ixRecibos_FornData (Forn, Data); the "|| ''" keeps the
    // engine off the other index, where every CPF-less receipt of the month
    // would be read.
    return LookBackColumns + QStringLiteral(
        "FROM tbRecibos r WHERE r.Forn = :FO AND r.Data >= :DI AND r.Data <= :DF AND r.CpfForn || '' = '' "
        "AND r.RaizFonte || '' = :CN AND (:CN2 <> '' OR r.Secretaria = :SE)")
        + otherSources(QStringLiteral(":FO2"), QStringLiteral(":DI2"));
}

QString MonthStore::serverStatement(const Dialect &dialect)
{
    // The two seeks of statement(), the one that does not apply switched off
    // once for the whole statement by its key.
    return (LookBackColumns
            + QStringLiteral("FROM tbRecibos r WHERE %2 <> '' AND r.RaizFonte = %1 AND r.CpfForn = %2 "
                             "AND r.Data >= :DI AND r.Data <= :DF AND (%1 <> '' OR r.Secretaria = :SE) UNION ALL ")
            + LookBackColumns
            + QStringLiteral("FROM tbRecibos r WHERE %2 = '' AND r.Forn = :FO AND r.Data >= :DI AND r.Data <= :DF "
                             "AND r.CpfForn || '' = '' AND r.RaizFonte || '' = %1 AND (%1 <> '' OR r.Secretaria = :SE)")
            + otherSources(QStringLiteral(":FO"), QStringLiteral(":DI")))
        .arg(serverSource(dialect), serverCpf(dialect));
}

QString MonthStore::serverLockStatement(const Dialect &dialect)
{
    // MonthKey::lockName's text, hashed as Database::lockKey hashes it.
    return QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended('recibo/' || "
                          "CASE WHEN %1 = '' THEN 'sec:' || CAST(:SE AS VARCHAR) ELSE %1 END || '/' || "
                          "CASE WHEN %2 = '' THEN 'forn:' || CAST(:FO AS VARCHAR) ELSE %2 END, 0))")
        .arg(serverSource(dialect), serverCpf(dialect));
}

MonthStore::MonthStore(const Database &db) : m_db(db), m_byCpf(db, statement(Seek::ByCpf))
{
}

MonthSums MonthStore::sums(const MonthKey &key, QDate data)
{
    MonthSums sums;
    const QDate first(data.year(), data.month(), 1);
    if (key.cpf.isEmpty() && !m_bySupplier)
        m_bySupplier = std::make_unique<Query>(m_db, statement(Seek::BySupplier));
    Query &query = key.cpf.isEmpty() ? *m_bySupplier : m_byCpf;
    query.bind(QStringLiteral("CN"), key.source)
        .bind(QStringLiteral("CN2"), key.source)
        .bind(QStringLiteral("SE"), key.secretaria)
        .bind(QStringLiteral("DI"), first)
        .bind(QStringLiteral("DF"), first.addDays(first.daysInMonth() - 1))
        .bind(QStringLiteral("FO2"), key.fornecedor)
        .bind(QStringLiteral("DI2"), first);
    if (key.cpf.isEmpty())
        query.bind(QStringLiteral("FO"), key.fornecedor);
    else
        query.bind(QStringLiteral("CP"), key.cpf);
    try {
        query.exec();
        while (query.next())
            sums.add({query.value(0), query.value(1), query.value(2), query.value(3), query.value(4), query.value(5),
                      query.value(6), query.value(7), query.value(8)});
    } catch (const DbError &error) {
        query.finish();
        MonthSums::cannotSum(error);
    }
    query.finish();
    return sums;
}

MonthKey MonthStore::keyOf(const Database &db, const QString &secretaria, const QString &fornecedor)
{
    const QVariant cnpj = Query(db, QStringLiteral("SELECT CNPJ FROM tbSec WHERE COD = :c ORDER BY rowid LIMIT 1"))
                              .bind("c", secretaria)
                              .scalar();
    const QVariant cpf = Query(db, QStringLiteral("SELECT CPF FROM tbForn WHERE CODIGO = :c ORDER BY rowid LIMIT 1"))
                             .bind("c", fornecedor)
                             .scalar();
    return MonthKey::of(cnpj.toString(), cpf.toString(), secretaria, fornecedor);
}

int MonthStore::fillPayingSources(const Database &db)
{
    Query q(db, QStringLiteral("UPDATE tbRecibos SET RaizFonte = %1 WHERE RaizFonte IS NULL AND CnpjFonte <> ''")
                    .arg(MonthKey::payingSourceSql(QStringLiteral("CnpjFonte"))));
    q.exec();
    const int filled = q.numRowsAffected(); // before the next statement: the file's count is of the last one
    // A department without CNPJ stays a source of its own: nothing to say.
    db.exec(QStringLiteral("UPDATE tbRecibos SET RaizFonte = '' WHERE RaizFonte IS NULL AND CnpjFonte = ''"));
    return filled;
}

bool MonthStore::lacksPayingSources(const Database &db)
{
    return !Query(db, QStringLiteral("SELECT 1 FROM tbRecibos WHERE RaizFonte IS NULL AND CnpjFonte IS NOT NULL LIMIT 1"))
                .scalar()
                .isNull();
}
