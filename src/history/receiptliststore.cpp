#include "receiptliststore.h"

#include "data/access.h"
#include "data/audit.h"
#include "data/database.h"
#include "data/query.h"
#include "data/querymodel.h"
#include "data/rawrows.h"
#include "data/queryrows.h"
#include "receipts/receiptstore.h"

#include <QSqlRecord>

namespace ReceiptListStore {

using namespace ReceiptList;

namespace {

QString columnList(Columns columns)
{
    QStringList c{
        "Tbrecibos.Cod", "Tbrecibos.Forn", "RTRIM(Tbrecibos.Extenso) AS Extenso", "Tbrecibos.Cpf", "Tbrecibos.Total",
        "Tbrecibos.Inss", "Tbrecibos.Iss", "Tbrecibos.Irrf", "Tbrecibos.Liquido", "Tbrecibos.Tipo",
        "Tbrecibos.Data", "Tbrecibos.Periodo", "Tbrecibos.Secretaria", "Tbrecibos.Ordenador", "Tbrecibos.Titulo",
        "Tbsec.DESCRICAO", "Tbsec.Ordenador AS Ordenador_1", "Tbsec.CpfOrdenador", "Tbsec.Estado",
        "Tbforn.NOME", "Tbforn.ENDERECO", "Tbforn.CPF AS CPF_1"};
    if (columns == Columns::Reprint)
        c << "Tbforn.CEP" << "Tbforn.PIS";
    c << "Tbforn.RG" << "Tbforn.BAIRRO" << "Tbforn.CIDADE" << "Tbrecibos.Serv" << "Tbrecibos.Hist"
      << "Tbrecibos.Objeto";
    if (columns == Columns::TaxesCollected)
        c << "Tbrecibos.Programa";
    c << "Tbrecibos.Imprimir" << "Tbrecibos.Setor" << "Tbrecibos.SestSenat" << "Tbrecibos.Encargos";
    if (columns == Columns::Reprint)
        c << ReceiptStore::receiptTextColumns();
    return c.join(QStringLiteral(", "));
}

bool filtersKind(const Filter &f)
{
    return f.byKind && f.kind != QStringLiteral("TODOS");
}

QString fromAndWhere(Columns columns, const Filter &f)
{
    if (!f.codes.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < f.codes.size(); ++i)
            marks << QStringLiteral(":C%1").arg(i);
        return QStringLiteral(" FROM tbRecibos Tbrecibos"
                              " INNER JOIN tbSec Tbsec ON (Tbrecibos.Secretaria = Tbsec.COD)"
                              " INNER JOIN tbForn Tbforn ON (Tbrecibos.Forn = Tbforn.CODIGO)"
                              " WHERE tbRecibos.Cod IN (%1)")
            .arg(marks.join(QStringLiteral(", ")));
    }
    const bool byClassification = columns == Columns::TaxesCollected;
    const QString department = f.department == Empty ? QStringLiteral("(tbRecibos.Secretaria <> :SEC)")
                                                     : QStringLiteral("(tbRecibos.Secretaria = :SEC)");
    const QString field = byClassification ? QStringLiteral("tbRecibos.Programa") : QStringLiteral("tbRecibos.Forn");
    const QString second = QStringLiteral("(%1 %2 :Forn)").arg(field, f.second == Empty ? "<>" : "=");
    QString sql = QStringLiteral(
                      " FROM tbRecibos Tbrecibos"
                      " INNER JOIN tbSec Tbsec ON (Tbrecibos.Secretaria = Tbsec.COD)"
                      " INNER JOIN tbForn Tbforn ON (Tbrecibos.Forn = Tbforn.CODIGO)"
                      " WHERE %1 AND %2 AND (tbRecibos.Data >= :DI) AND (tbRecibos.Data <= :DF)")
                      .arg(department, second);
    if (filtersKind(f))
        sql += QStringLiteral(" AND (tbRecibos.Tipo = :TIPO)");
    return sql;
}

} // namespace

QString statement(Columns columns, const Filter &filter)
{
    return QStringLiteral("SELECT ") + columnList(columns) + fromAndWhere(columns, filter)
        + QStringLiteral(" order by tbRecibos.data, tbRecibos.rowid"); // a day's receipts in the order issued
}

QString statement(Columns columns, const Filter &filter, const QStringList &only)
{
    const QStringList all = columnList(columns).split(QStringLiteral(", "));
    QStringList chosen;
    for (const QString &name : only) {
        for (const QString &c : all) {
            const QString shownAs = c.contains(QStringLiteral(" AS ")) ? c.section(u' ', -1) : c.section(u'.', -1);
            if (shownAs.compare(name, Qt::CaseInsensitive) == 0) {
                chosen << c;
                break;
            }
        }
    }
    return QStringLiteral("SELECT ") + chosen.join(QStringLiteral(", ")) + fromAndWhere(columns, filter)
        + QStringLiteral(" order by tbRecibos.data, tbRecibos.rowid"); // a day's receipts in the order issued
}

namespace {
template<typename Statement>
void bindFilter(Statement &query, const Filter &filter)
{
    if (!filter.codes.isEmpty()) {
        for (int i = 0; i < filter.codes.size(); ++i)
            query.bind(QStringLiteral("C%1").arg(i), filter.codes[i]);
        return;
    }
    query.bind(QStringLiteral("DI"), filter.from.isValid() ? filter.from : emptyDate());
    query.bind(QStringLiteral("DF"), filter.to.isValid() ? filter.to : emptyDate());
    query.bind(QStringLiteral("SEC"), filter.department);
    query.bind(QStringLiteral("Forn"), filter.second);
    if (filtersKind(filter))
        query.bind(QStringLiteral("TIPO"), filter.kind);
}
} // namespace

void bind(Query &query, const Filter &filter)
{
    bindFilter(query, filter);
}

void bind(RawRows &rows, const Filter &filter)
{
    bindFilter(rows, filter);
}

Totals totals(const Database &db, Columns columns, const Filter &filter)
{
    // Stored amounts carry two decimals, so adding them in whole centavos is
    // the same as rounding the running total after each addition.
    Query q(db, QStringLiteral("SELECT count(*), sum(CAST(round(Tbrecibos.Total * 100) AS INTEGER)),"
                               " sum(CAST(round(Tbrecibos.Irrf * 100) AS INTEGER)),"
                               " sum(CAST(round(Tbrecibos.Inss * 100) AS INTEGER)),"
                               " sum(CAST(round(Tbrecibos.Iss * 100) AS INTEGER)),"
                               " sum(CAST(round(Tbrecibos.SestSenat * 100) AS INTEGER))")
                    + fromAndWhere(columns, filter));
    bind(q, filter);
    q.exec();
    Totals t;
    if (q.next()) {
        t.count = q.value(0).toInt();
        t.total = Money::fromCents(q.value(1).toLongLong());
        t.irrf = Money::fromCents(q.value(2).toLongLong());
        t.inss = Money::fromCents(q.value(3).toLongLong());
        t.iss = Money::fromCents(q.value(4).toLongLong());
        t.sestSenat = Money::fromCents(q.value(5).toLongLong());
    }
    return t;
}

namespace {
struct LookupSql
{
    const char *table;
    const char *code;
    const char *text;
    const char *empty;
};
LookupSql lookupSql(Lookup lookup)
{
    switch (lookup) {
    case Lookup::Departments:
        return {"tbSec", "COD", "DESCRICAO", "TODAS"};
    case Lookup::Suppliers:
        return {"tbForn", "CODIGO", "NOME", "TODOS"};
    case Lookup::Classifications:
        break;
    }
    return {"tbControles", "COD", "DESCRICAO", "TODAS"};
}
} // namespace

QueryModel *lookupModel(const Database &db, Lookup lookup)
{
    const LookupSql l = lookupSql(lookup);
    Query q(db,
            QStringLiteral("SELECT Codigo, Texto, Ordem FROM (SELECT '000000' AS Codigo, '%4' AS Texto, 0 AS Ordem "
                           "UNION ALL SELECT %2, %3, 1 FROM %1) AS u ORDER BY Ordem, Texto COLLATE PTBR")
                .arg(QString::fromLatin1(l.table), QString::fromLatin1(l.code), QString::fromLatin1(l.text),
                     QString::fromLatin1(l.empty)),
            false);
    q.exec();
    return new QueryModel(q);
}

QString lookupText(const Database &db, Lookup lookup, const QString &code)
{
    const LookupSql l = lookupSql(lookup);
    if (code == Empty)
        return QString::fromLatin1(l.empty);
    Query q(db, QStringLiteral("SELECT %3 FROM %1 WHERE %2 = :c ORDER BY rowid LIMIT 1")
                    .arg(QString::fromLatin1(l.table), QString::fromLatin1(l.code), QString::fromLatin1(l.text)));
    q.bind("c", code);
    return q.scalar().toString();
}

QueryModel *model(const Database &db, Columns columns, const Filter &filter)
{
    Query q(db, statement(columns, filter), false);
    bind(q, filter);
    q.exec();
    return new QueryModel(q);
}

bool deleteReceipt(const Database &db, const QString &code)
{
    if (code.isEmpty())
        return false;
    Transaction tx(db);
    Access::require(db, Access::Action::DeleteReceipts);
    // The whole row goes into the audit trail with the deletion.
    Query row(db, QStringLiteral("SELECT * FROM tbRecibos WHERE Cod = :cod") + db.dialect().forUpdate());
    row.bind("cod", code).exec();
    QList<QPair<QString, QVariant>> fields;
    if (row.next()) {
        const QSqlRecord record = row.sqlQuery().record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = Dialect::declaredSpelling(QStringLiteral("tbRecibos"), record.fieldName(i));
            if (name.compare(u"rowid", Qt::CaseInsensitive) != 0)
                fields << qMakePair(name, row.value(i));
        }
    }
    row.finish();
    Query q(db, QStringLiteral("DELETE FROM tbRecibos WHERE Cod = :cod"));
    q.bind("cod", code).exec();
    const bool found = q.numRowsAffected() > 0;
    if (found)
        Audit::record(db, Audit::ReceiptDeleted, QStringLiteral("tbRecibos"), code, Audit::describe(fields));
    tx.commit();
    return found;
}

void recordReprint(const Database &db, const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    Transaction tx(db);
    Access::require(db, Access::Action::Reprint);
    Audit::Writer audit(db);
    for (const QString &code : codes)
        audit.add(Audit::ReceiptReprinted, QStringLiteral("tbRecibos"), code, {});
    tx.commit();
}

std::unique_ptr<RawRows> rawRows(const Database &db, Columns columns, const Filter &filter, const QStringList &only)
{
    auto rows = std::make_unique<RawRows>(db, statement(columns, filter, only));
    bind(*rows, filter);
    return rows;
}

std::shared_ptr<RowStream> rows(const Database &db, Columns columns, const Filter &filter)
{
    Query q(db, statement(columns, filter));
    bind(q, filter);
    return QueryRows::raw(db, q.sqlQuery());
}

} // namespace ReceiptListStore
