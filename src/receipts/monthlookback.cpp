#include "monthlookback.h"

#include "data/dberror.h"
#include "data/query.h"
#include "registries/cpf.h"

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
    return {digitsOnly(cnpj), digitsOnly(cpf), secretaria, fornecedor};
}

QString MonthKey::lockName() const
{
    return QStringLiteral("recibo/%1/%2").arg(cnpj.isEmpty() ? QStringLiteral("sec:") + secretaria : cnpj,
                                              cpf.isEmpty() ? QStringLiteral("forn:") + fornecedor : cpf);
}

namespace {
// What every look-back reads of a receipt.
const QString LookBackColumns = QStringLiteral(
    "SELECT r.Cod, r.Total, COALESCE(r.BaseIR, (SELECT s.BaseIR FROM tbServicos s WHERE s.Doc = r.Serv), 100), "
    "r.Irrf, r.Inss, r.Encargos ");

// The key's CNPJ and CPF as digits, from the rows MonthKey::of reads them
// from; each a value the server works out once per statement, so that the
// look-back is served by its index.
const QString ServerCnpj = QStringLiteral(
    "(SELECT regexp_replace(COALESCE((SELECT CNPJ FROM tbSec WHERE COD = :SE ORDER BY rowid LIMIT 1), ''), "
    "'[^0-9]', '', 'g'))");
const QString ServerCpf = QStringLiteral(
    "(SELECT regexp_replace(COALESCE((SELECT CPF FROM tbForn WHERE CODIGO = :FO ORDER BY rowid LIMIT 1), ''), "
    "'[^0-9]', '', 'g'))");
} // namespace

QString MonthLookBack::statement(Seek seek)
{
    // Served by ixRecibos_FonteCpfData (CnpjFonte, CpfForn, Data)...
    if (seek == Seek::ByCpf)
        return LookBackColumns + QStringLiteral(
            "FROM tbRecibos r WHERE r.CnpjFonte = :CN AND r.CpfForn = :CP AND r.Data >= :DI AND r.Data <= :DF "
            "AND (:CN2 <> '' OR r.Secretaria = :SE)");
    // ... and by ixRecibos_FornData (Forn, Data); the "|| ''" keeps the
    // engine off the other index, where every CPF-less receipt of the month
    // would be read.
    return LookBackColumns + QStringLiteral(
        "FROM tbRecibos r WHERE r.Forn = :FO AND r.Data >= :DI AND r.Data <= :DF AND r.CpfForn || '' = '' "
        "AND r.CnpjFonte || '' = :CN AND (:CN2 <> '' OR r.Secretaria = :SE)");
}

QString MonthLookBack::serverStatement()
{
    // The two seeks of statement(), the one that does not apply switched off
    // once for the whole statement by its key.
    return (LookBackColumns
            + QStringLiteral("FROM tbRecibos r WHERE %2 <> '' AND r.CnpjFonte = %1 AND r.CpfForn = %2 "
                             "AND r.Data >= :DI AND r.Data <= :DF AND (%1 <> '' OR r.Secretaria = :SE) UNION ALL ")
            + LookBackColumns
            + QStringLiteral("FROM tbRecibos r WHERE %2 = '' AND r.Forn = :FO AND r.Data >= :DI AND r.Data <= :DF "
                             "AND r.CpfForn || '' = '' AND r.CnpjFonte || '' = %1 AND (%1 <> '' OR r.Secretaria = :SE)"))
              .arg(ServerCnpj, ServerCpf);
}

QString MonthLookBack::serverLockStatement()
{
    // MonthKey::lockName's text, hashed as Database::lockKey hashes it.
    return QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended('recibo/' || "
                          "CASE WHEN %1 = '' THEN 'sec:' || CAST(:SE AS VARCHAR) ELSE %1 END || '/' || "
                          "CASE WHEN %2 = '' THEN 'forn:' || CAST(:FO AS VARCHAR) ELSE %2 END, 0))")
        .arg(ServerCnpj, ServerCpf);
}

namespace {

void add(MonthSums &sums, const MonthLookBack::Row &row)
{
    const QString code = row[0].toString();
    Decimal base = addable(row[1], code, "Total") * addable(row[2], code, "BaseIR").percent();
    // A landlord's charges come out of the rent's base.
    if (!row[5].isNull())
        base -= addable(row[5], code, "Encargos");
    sums.AcumBaseIR += std::max(base, Decimal());
    sums.AcumIRRF += addable(row[3], code, "Irrf");
    sums.AcumINSS += addable(row[4], code, "Inss");
}

[[noreturn]] void cannotSum(const DbError &error)
{
    if (error.kind() != DbError::Kind::Other)
        throw error;
    throw DbError(QStringLiteral("Não foi possível somar os recibos do mês deste fornecedor: %1").arg(error.message()),
                  error.kind(), error.details());
}

} // namespace

MonthSums MonthLookBack::sum(int count, const std::function<Row(int)> &row)
{
    MonthSums sums;
    try {
        for (int i = 0; i < count; ++i)
            add(sums, row(i));
    } catch (const DbError &error) {
        cannotSum(error);
    }
    return sums;
}

MonthLookBack::MonthLookBack(const Database &db) : m_db(db), m_byCpf(db, statement(Seek::ByCpf))
{
}

MonthSums MonthLookBack::sums(const MonthKey &key, QDate data)
{
    MonthSums sums;
    const QDate first(data.year(), data.month(), 1);
    if (key.cpf.isEmpty() && !m_bySupplier)
        m_bySupplier = std::make_unique<Query>(m_db, statement(Seek::BySupplier));
    Query &query = key.cpf.isEmpty() ? *m_bySupplier : m_byCpf;
    query.bind(QStringLiteral("CN"), key.cnpj)
        .bind(QStringLiteral("CN2"), key.cnpj)
        .bind(QStringLiteral("SE"), key.secretaria)
        .bind(QStringLiteral("DI"), first)
        .bind(QStringLiteral("DF"), first.addDays(first.daysInMonth() - 1));
    if (key.cpf.isEmpty())
        query.bind(QStringLiteral("FO"), key.fornecedor);
    else
        query.bind(QStringLiteral("CP"), key.cpf);
    try {
        query.exec();
        while (query.next())
            add(sums, {query.value(0), query.value(1), query.value(2), query.value(3), query.value(4), query.value(5)});
    } catch (const DbError &error) {
        query.finish();
        cannotSum(error);
    }
    query.finish();
    return sums;
}

MonthKey monthKeyOf(const Database &db, const QString &secretaria, const QString &fornecedor)
{
    const QVariant cnpj = Query(db, QStringLiteral("SELECT CNPJ FROM tbSec WHERE COD = :c ORDER BY rowid LIMIT 1"))
                              .bind("c", secretaria)
                              .scalar();
    const QVariant cpf = Query(db, QStringLiteral("SELECT CPF FROM tbForn WHERE CODIGO = :c ORDER BY rowid LIMIT 1"))
                             .bind("c", fornecedor)
                             .scalar();
    return MonthKey::of(cnpj.toString(), cpf.toString(), secretaria, fornecedor);
}
