#include "reportstore.h"

#include "data/dates.h"
#include "data/query.h"
#include "data/queryrows.h"
#include "data/database.h"
#include "registries/cpf.h"
#include "taxes/monthlookback.h"

namespace ReportStore {

namespace {

const QString Everything = QStringLiteral("000000");

// The year's receipts, each with the key of its statement: the paying source
// (the root of the CNPJ, as the month look-back sums it, or "S" and the
// department's code without one) and the person (the CPF, or "F" and the
// supplier's code). A receipt stored before these were kept takes its
// department's and supplier's as they are now, and an empty BaseIR its
// service's (100 when the service is gone), as the month look-back counts
// it. Each source is named after the lowest CNPJ of its root given a name
// (the head office, 0001, when it has one), else its lowest department code
// of the year; each person after their lowest supplier code, so that a
// statement reads the same whatever the filter.
QString incomeStatementSql(const Dialect &dialect, const QString &where)
{
    // Aliases differ in more than case: the server folds unquoted names.
    return QStringLiteral(
               "WITH rec AS (SELECT R.Secretaria, R.Forn, R.Tipo, R.Total, R.Inss, R.Irrf, R.SestSenat, R.Encargos, "
               "R.RaizFonte, R.Pensao, "
               "COALESCE(R.BaseIR, (SELECT sv.BaseIR FROM tbServicos sv WHERE sv.Doc = R.Serv), 100) AS Base, "
               "COALESCE(R.CnpjFonte, (SELECT %1 FROM tbSec d WHERE d.COD = R.Secretaria), '') AS Cnpj, "
               "COALESCE(R.CpfForn, (SELECT %2 FROM tbForn b WHERE b.CODIGO = R.Forn), '') AS Cpf "
               "FROM tbRecibos R WHERE R.Data >= :di AND R.Data < :dn), "
               "r2 AS (SELECT rec.*, COALESCE(rec.RaizFonte, %4) AS Raiz FROM rec), "
               "k AS (SELECT r2.*, CASE WHEN r2.Raiz = '' THEN 'S' || r2.Secretaria ELSE r2.Raiz END AS Fonte, "
               "CASE WHEN r2.Cpf = '' THEN 'F' || r2.Forn ELSE r2.Cpf END AS Pessoa FROM r2), "
               "fonte AS (SELECT Fonte, MIN(Secretaria) AS Menor FROM k GROUP BY Fonte), "
               "pessoa AS (SELECT Pessoa, MIN(Forn) AS Codigo FROM k GROUP BY Pessoa), "
               "nomeada AS (SELECT %5 AS Raiz, MIN(f.CNPJ) AS Cnpj FROM tbFontes f "
               "WHERE f.CNPJ <> '' AND COALESCE(f.Nome, '') <> '' GROUP BY %5) "
               "SELECT k.Fonte, k.Pessoa, k.Cnpj, k.Cpf, k.Tipo, k.Total, k.Base, k.Inss, k.Irrf, k.SestSenat, "
               "k.Encargos, fonte.Menor, sec.DESCRICAO, nome.Nome, sec.Ordenador, sec.TituloOrd, sec.CpfOrdenador, "
               "sec.CIDADE, sec.Estado, pessoa.Codigo, forn.NOME, k.Raiz, k.Pensao, forn.PensaoCpf "
               "FROM k JOIN fonte ON fonte.Fonte = k.Fonte JOIN pessoa ON pessoa.Pessoa = k.Pessoa "
               "LEFT JOIN tbSec sec ON sec.COD = fonte.Menor "
               "LEFT JOIN nomeada ON nomeada.Raiz = k.Raiz AND k.Raiz <> '' "
               "LEFT JOIN tbFontes nome ON nome.CNPJ = nomeada.Cnpj "
               "LEFT JOIN tbForn forn ON forn.CODIGO = pessoa.Codigo "
               "%3"
               "ORDER BY COALESCE(nome.Nome, sec.DESCRICAO, '') COLLATE PTBR, k.Fonte, "
               "COALESCE(forn.NOME, '') COLLATE PTBR, k.Pessoa")
        .arg(dialect.digits(QStringLiteral("d.CNPJ")), dialect.digits(QStringLiteral("b.CPF")), where,
             MonthKey::payingSourceSql(QStringLiteral("rec.Cnpj")), MonthKey::payingSourceSql(QStringLiteral("f.CNPJ")));
}

} // namespace

IncomeRows::IncomeRows(const Database &db, const IncomeStatement::Filter &filter)
{
    // A chosen department or supplier stands for its source or person whole.
    QString where;
    QString source, person;
    bool sourceByCnpj = false, personByCpf = false;
    if (filter.department != Everything) {
        source = MonthKey::payingSource(digitsOnly(Query(db, QStringLiteral("SELECT CNPJ FROM tbSec WHERE COD = :c"))
                                                       .bind(QStringLiteral("c"), filter.department)
                                                       .scalar()
                                                       .toString()));
        sourceByCnpj = !source.isEmpty();
        if (!sourceByCnpj)
            source = u'S' + filter.department;
        where += sourceByCnpj ? QStringLiteral("k.Raiz = :source ") : QStringLiteral("k.Fonte = :source ");
    }
    if (filter.supplier != Everything) {
        person = digitsOnly(Query(db, QStringLiteral("SELECT CPF FROM tbForn WHERE CODIGO = :c"))
                                .bind(QStringLiteral("c"), filter.supplier)
                                .scalar()
                                .toString());
        personByCpf = !person.isEmpty();
        if (!personByCpf)
            person = u'F' + filter.supplier;
        if (!where.isEmpty())
            where += QStringLiteral("AND ");
        where += personByCpf ? QStringLiteral("k.Cpf = :person ") : QStringLiteral("k.Pessoa = :person ");
    }
    if (!where.isEmpty())
        where.prepend(QStringLiteral("WHERE "));
    m_query = std::make_unique<Query>(db, incomeStatementSql(db.dialect(), where));
    m_query->bind(QStringLiteral("di"), QDate(filter.year, 1, 1)).bind(QStringLiteral("dn"), QDate(filter.year + 1, 1, 1));
    if (!source.isEmpty())
        m_query->bind(QStringLiteral("source"), source);
    if (!person.isEmpty())
        m_query->bind(QStringLiteral("person"), person);
}

IncomeRows::~IncomeRows() = default;

void IncomeRows::start()
{
    m_query->exec();
}

void IncomeRows::finish()
{
    m_query->finish();
}

QString IncomeRows::everyStatementSql(const Dialect &dialect)
{
    return incomeStatementSql(dialect, QString());
}

QString transportStatement(const TransportIr::Filter &filter)
{
    QString sql = QStringLiteral("SELECT D1.NOME, D1.DEP, D.Data, D.Total, D.Inss, D.Irrf, D.Forn, D.Cod, D.Secretaria "
                                 "FROM tbRecibos D, tbForn D1 "
                                 "WHERE (D1.CODIGO = D.Forn) and (d.data between :di and :df) AND (D.Tipo = 'TRANSPORTES')");
    if (!filter.department.isEmpty())
        sql += QStringLiteral(" AND (D.Secretaria = :sec)");
    if (!filter.supplier.isEmpty())
        sql += QStringLiteral(" AND (D.Forn = :forn)");
    // Receipts of one day in the order they were issued: codes are numbered.
    return sql + QStringLiteral(" ORDER BY D1.NOME COLLATE PTBR, D.Forn, D.DATA, D.Cod");
}

void bindTransport(Query &query, const TransportIr::Filter &filter)
{
    query.bind("di", filter.from).bind("df", filter.to);
    if (!filter.department.isEmpty())
        query.bind("sec", filter.department);
    if (!filter.supplier.isEmpty())
        query.bind("forn", filter.supplier);
}

std::shared_ptr<RowStream> transportRows(const Database &db, const TransportIr::Filter &filter)
{
    Query q(db, transportStatement(filter));
    bindTransport(q, filter);
    return QueryRows::raw(db, q.sqlQuery());
}

void forEachTransport(const Database &db, const TransportIr::Filter &filter,
                      const std::function<void(const TransportRow &)> &row)
{
    Query q(db, transportStatement(filter));
    bindTransport(q, filter);
    q.exec();
    while (q.next())
        row({q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3).toDouble(), q.value(4).toDouble(),
             q.value(5).toDouble(), q.value(6).toString(), q.value(7).toString()});
    q.finish();
}

QList<TransportIr::Supplier> transportSuppliers(const Database &db, const TransportIr::Filter &filter)
{
    using namespace TransportIr;
    QList<Supplier> out;
    forEachTransport(db, filter, [&out](const TransportRow &t) {
        if (out.isEmpty() || out.last().forn != t.forn)
            out.append(Supplier{t.forn, t.nome, t.dep, {}, {}, {}, {}});
        Supplier &s = out.last();
        Receipt r;
        r.forn = t.forn;
        r.cod = t.cod;
        r.data = Dates::fromStored(t.data);
        r.total = Money::fromReais(t.total);
        r.inss = Money::fromReais(t.inss);
        r.irrf = Money::fromReais(t.irrf);
        s.total += r.total;
        s.inss += r.inss;
        s.irrf += r.irrf;
        s.receipts.append(r);
    });
    return out;
}

} // namespace ReportStore
