#include "receiptstore.h"

#include "data/audit.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/querymodel.h"
#include "receipts/amountinwords.h"
#include "taxes/monthstore.h"
#include "taxes/taxrulestore.h"

namespace ReceiptStore {

QString departmentStatement()
{
    return QStringLiteral(
    "SELECT Ordenador, TituloOrd, CpfOrdenador, CNPJ FROM tbSec WHERE COD = :cod ORDER BY rowid LIMIT 1");
}

// The description and IR share as the service holds them now.
QString serviceStatement()
{
    return QStringLiteral("SELECT Historico, BaseIR FROM tbServicos WHERE Doc = :doc ORDER BY rowid LIMIT 1");
}

QString supplierStatement()
{
    return QStringLiteral("SELECT CPF, PensaoValor, PensaoPerc FROM tbForn WHERE CODIGO = :cod ORDER BY rowid LIMIT 1");
}

QString insertStatement()
{
    return QStringLiteral(
    "INSERT INTO tbRecibos (Cod, Forn, Serv, Hist, BaseIR, Setor, Programa, Secretaria, "
    "Ordenador, Titulo, Cpf, Total, Extenso, Inss, Irrf, Iss, Liquido, Data, Periodo, Tipo, "
    "CpfForn, CnpjFonte, RaizFonte, SestSenat, Encargos, Pensao, RemunOutras, InssOutras) "
    "VALUES (:Cod, :Forn, :Serv, :Hist, :BaseIR, :Setor, :Programa, :Secretaria, :Ordenador, "
    ":Titulo, :Cpf, :Total, :Extenso, :Inss, :Irrf, :Iss, :Liquido, :Data, :Periodo, :Tipo, "
    ":CpfForn, :CnpjFonte, :RaizFonte, :SestSenat, :Encargos, :Pensao, :RemunOutras, :InssOutras)");
}

TaxCalculator taxCalculator(const Database &db)
{
    return TaxCalculator(TaxRuleStore::load(db));
}

ReceiptTaxes computeTaxes(const Database &db, const Payment &payment)
{
    checkFitsInWords(payment.amount);
    const TaxCalculator calculator = taxCalculator(db);
    const MonthSums sums =
        MonthStore(db).sums(MonthStore::keyOf(db, payment.payingSource, payment.beneficiary), payment.date);
    Query supplier(db, supplierStatement());
    supplier.bind("cod", payment.beneficiary).exec();
    Payment withAlimony = payment;
    if (supplier.next())
        setAlimony(withAlimony, supplier.value(1), supplier.value(2));
    supplier.finish();
    return calculator.compute(withAlimony, sums);
}

void setAlimony(Payment &payment, const QVariant &amount, const QVariant &percent)
{
    payment.alimonyAmount = amount.isNull() ? Money() : Money::fromReais(amount.toDouble());
    payment.alimonyPercent = percent.isNull() ? 0 : percent.toDouble();
}

QString receiptTextColumns()
{
    return QStringLiteral("CASE WHEN Tbrecibos.Tipo = 'ALUGUEL DE IMÓVEIS' THEN 'LOCADOR' "
                          "ELSE 'FORNECEDOR / PRESTADOR DO SERVIÇO' END AS Assinatura, "
                          "CASE WHEN Tbrecibos.Encargos > 0 THEN 'Encargos do locador deduzidos da base do IRRF: ' "
                          "ELSE '' END AS EncargosTexto, "
                          "CASE WHEN Tbrecibos.Pensao > 0 THEN '   Pensão alimentícia judicial descontada (deduzida da "
                          "base do IRRF): ' ELSE '' END AS PensaoTexto, Tbrecibos.Pensao, "
                          "CASE WHEN Tbrecibos.RemunOutras > 0 THEN '   Outras fontes no mês (teto do INSS): remuneração ' "
                          "ELSE '' END AS OutrasTexto, Tbrecibos.RemunOutras, "
                          "CASE WHEN Tbrecibos.RemunOutras > 0 THEN ', INSS retido ' ELSE '' END AS OutrasInssTexto, "
                          "Tbrecibos.InssOutras");
}

QString printStatement()
{
    return QStringLiteral(
        "SELECT Tbrecibos.Cod, Tbrecibos.Forn, RTRIM(Tbrecibos.Extenso) AS Extenso, Tbrecibos.Cpf, Tbrecibos.Total, "
        "Tbrecibos.Inss, Tbrecibos.Iss, Tbrecibos.Irrf, Tbrecibos.Liquido, Tbrecibos.Tipo, Tbrecibos.Data, "
        "Tbrecibos.Periodo, Tbrecibos.Secretaria, Tbrecibos.Ordenador, Tbrecibos.Titulo, "
        "Tbsec.DESCRICAO, Tbsec.Ordenador AS Ordenador_1, Tbsec.CpfOrdenador, Tbsec.Estado, "
        "Tbforn.NOME, Tbforn.ENDERECO, Tbforn.CPF AS CPF_1, Tbforn.CEP, Tbforn.PIS, Tbforn.RG, Tbforn.BAIRRO, "
        "Tbforn.CIDADE, Tbrecibos.Serv, Tbrecibos.Hist, Tbrecibos.Objeto, Tbrecibos.Imprimir, Tbrecibos.Setor, "
        "Tbrecibos.SestSenat, Tbrecibos.Encargos, ") + receiptTextColumns() + QStringLiteral(" "
        "FROM tbRecibos Tbrecibos "
        "INNER JOIN tbSec Tbsec ON (Tbrecibos.Secretaria = Tbsec.COD) "
        "INNER JOIN tbForn Tbforn ON (Tbrecibos.Forn = Tbforn.CODIGO) "
        "WHERE Tbrecibos.Imprimir = 1 "
        "ORDER BY Tbrecibos.Cod");
}

QStringList markPrinted(const Database &db, const QStringList &codes)
{
    QStringList missing;
    Transaction tx(db);
    Query q(db, QStringLiteral("UPDATE tbRecibos SET Imprimir = 0 WHERE Cod = :cod"));
    for (const QString &code : codes) {
        q.bind("cod", code).exec();
        if (q.numRowsAffected() == 0)
            missing << code;
    }
    tx.commit();
    return missing;
}

QueryRows::Copied waitingToPrint(const Database &db)
{
    Query q(db, printStatement());
    q.exec();
    return QueryRows::copy(q.sqlQuery());
}

QStringList waitingAmong(const Database &db, const QStringList &codes)
{
    QStringList waiting;
    Query q(db, QStringLiteral("SELECT Imprimir FROM tbRecibos WHERE Cod = :cod"));
    for (const QString &code : codes) {
        q.bind(QStringLiteral("cod"), code).exec();
        if (q.next() && q.value(0).toInt() == 1)
            waiting << code;
    }
    std::sort(waiting.begin(), waiting.end());
    return waiting;
}

QueryRows::Copied toPrint(const Database &db, const QStringList &codes)
{
    QString statement = printStatement();
    statement.replace(QStringLiteral("WHERE Tbrecibos.Imprimir = 1"), QStringLiteral("WHERE Tbrecibos.Cod = :cod"));
    QStringList sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    Query q(db, statement);
    QueryRows::Copied out;
    for (const QString &code : std::as_const(sorted)) {
        q.bind(QStringLiteral("cod"), code).exec();
        QueryRows::Copied one = QueryRows::copy(q.sqlQuery());
        out.columns = one.columns;
        out.rows += one.rows;
    }
    if (out.columns.isEmpty()) { // no code given: the columns still
        Query none(db, statement);
        none.bind(QStringLiteral("cod"), QString()).exec();
        out.columns = QueryRows::copy(none.sqlQuery()).columns;
    }
    return out;
}

QList<WaitingReceipt> waitingList(const Database &db, const QString &kind, const QString &clerk)
{
    // Who issued a receipt is in its "Recibo emitido" line.
    Query q(db, QStringLiteral(
                    "SELECT r.Cod, r.Data, f.NOME, r.Total, "
                    "(SELECT a.Usuario FROM tbAuditoria a WHERE a.Registro = r.Cod AND a.Tabela = 'tbRecibos' "
                    "AND a.Acao = :emitido ORDER BY a.Cod LIMIT 1) AS Emissor "
                    "FROM tbRecibos r LEFT JOIN tbForn f ON f.CODIGO = r.Forn "
                    "WHERE r.Imprimir = 1 AND r.Tipo = :tipo ORDER BY r.Cod"));
    q.bind(QStringLiteral("emitido"), Audit::ReceiptIssued).bind(QStringLiteral("tipo"), kind).exec();
    QList<WaitingReceipt> out;
    while (q.next()) {
        WaitingReceipt r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble(),
                         q.value(4).toString()};
        if (clerk.isEmpty() || r.clerk.compare(clerk, Qt::CaseInsensitive) == 0)
            out << r;
    }
    return out;
}

QStringList unknownCodes(const Database &db, const QStringList &codes)
{
    QStringList unknown;
    Query q(db, QStringLiteral("SELECT count(*) FROM tbRecibos WHERE Cod = :cod"));
    for (const QString &code : codes) {
        if (q.bind(QStringLiteral("cod"), code).scalar().toInt() == 0)
            unknown << code;
    }
    return unknown;
}

void markWaiting(const Database &db, const QStringList &codes)
{
    Transaction tx(db);
    Query waiting(db, QStringLiteral("UPDATE tbRecibos SET Imprimir = 1 WHERE Cod = :cod"));
    for (const QString &code : codes)
        waiting.bind(QStringLiteral("cod"), code).exec();
    tx.commit();
}

bool departmentExists(const Database &db, const QString &code)
{
    return Query(db, QStringLiteral("SELECT count(*) FROM tbSec WHERE COD = :c")).bind("c", code).scalar().toInt() > 0;
}

QString servicesStatement()
{
    return QStringLiteral(
        "SELECT Tbservicos.Doc, Tbservicos.Historico, Tbservicos.Tipo, Tbservicos.Inss, Tbservicos.Iss, "
        "Tbservicos.BaseIR, Tbservicos.Objeto, Tbservicos.BaseInss, Tbforn.NOME, Tbsec.DESCRICAO, "
        "Tbsec.CpfOrdenador, Tbsec.Ordenador, Tbforn.CPF, Tbforn.ENDERECO, Tbforn.RG, Tbforn.CIDADE, "
        "Tbforn.BAIRRO, Tbforn.DEP, Tbforn.ESTADO, Tbservicos.Ja, Tbservicos.Fornecedor, Tbservicos.Secretaria, "
        "Tbservicos.programa, Tbservicos.Setor "
        "FROM tbServicos Tbservicos "
        "   INNER JOIN tbForn Tbforn ON  (Tbservicos.Fornecedor = Tbforn.CODIGO) "
        "   INNER JOIN tbSec Tbsec ON  (Tbservicos.Secretaria = Tbsec.COD) "
        "WHERE   (Tbservicos.Secretaria = :SE) AND  (Tbservicos.Tipo = :TIP) "
        "ORDER BY NOME COLLATE PTBR");
}

QueryModel *services(const Database &db, const QString &department, const QString &kind)
{
    Query q(db, servicesStatement(), false);
    q.bind("SE", department).bind("TIP", kind).exec();
    auto *m = new QueryModel(q);
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex()); // a department's services: a few hundred rows at most
    return m;
}

QueryModel *departments(const Database &db)
{
    Query q(db, QStringLiteral("SELECT COD, DESCRICAO FROM tbSec ORDER BY DESCRICAO COLLATE PTBR"), false);
    q.exec();
    return new QueryModel(q);
}

namespace {
// With `count` places for codes, :d0, :d1...
QString batchServicesStatement(int count)
{
    QStringList places;
    for (int i = 0; i < count; ++i)
        places << QStringLiteral(":d%1").arg(i);
    return QStringLiteral("SELECT S.Doc, S.Tipo, S.Secretaria, S.Inss, S.Iss, S.BaseIR, S.BaseInss, S.Setor, S.programa, "
                          "S.Fornecedor, F.NOME, F.DEP, F.CODIGO, S.Historico "
                          "FROM tbServicos S LEFT JOIN tbForn F ON (S.Fornecedor = F.CODIGO) "
                          "WHERE S.Doc IN (%1) ORDER BY S.rowid")
        .arg(places.join(QStringLiteral(", ")));
}
} // namespace

BatchServices::BatchServices(const Database &db) : m_db(db)
{
}

BatchServices::~BatchServices() = default;

void BatchServices::read(const QSet<QString> &docs)
{
    QStringList missing;
    for (const QString &doc : docs) {
        if (!m_found.contains(doc))
            missing << doc;
    }
    if (missing.isEmpty())
        return;
    // A statement for a few codes and one for many, each prepared once: a
    // window's short list binds no hundred places. The places left over
    // repeat a code.
    const int places = missing.size() <= FewPlaces ? FewPlaces : PerRead;
    const int at = places == FewPlaces ? 0 : 1;
    auto place = [&](int i) { return missing.at(i < missing.size() ? i : 0); };
    if (m_db.dialect().batchesStatements()) {
        if (!m_server[at])
            m_server[at] = std::make_unique<ServerPipeline::Statement>(m_db, batchServicesStatement(places));
        ServerPipeline p(m_db);
        ServerPipeline::Run &run = p.queue(*m_server[at]);
        QList<QByteArray> names;
        for (int i = 0; i < places; ++i)
            names << QStringLiteral("d%1").arg(i).toLatin1();
        for (int i = 0; i < places; ++i)
            run.bind(QLatin1StringView(names.at(i)), place(i));
        p.sync();
        for (int r = 0; r < p.rows(0); ++r)
            keep(p.value(0, r, 0).toString(), [&](int column) { return p.value(0, r, column); });
        return;
    }
    if (!m_query[at])
        m_query[at] = std::make_unique<Query>(m_db, batchServicesStatement(places));
    Query &q = *m_query[at];
    for (int i = 0; i < places; ++i)
        q.bind(QStringLiteral("d%1").arg(i), place(i));
    q.exec();
    while (q.next())
        keep(q.value(0).toString(), [&](int column) { return q.value(column); });
    q.finish();
}

void BatchServices::keep(const QString &doc, const std::function<QVariant(int)> &value)
{
    if (m_found.contains(doc)) // the first of a code, as the registry reads it
        return;
    BatchService s;
    s.tipo = value(1).toString();
    s.secretaria = value(2).toString();
    s.inss = value(3).toDouble();
    s.iss = value(4).toDouble();
    s.baseIr = value(5).toDouble();
    s.baseInss = value(6).toDouble();
    s.setor = value(7).toString();
    s.programa = value(8).toString();
    s.fornecedor = value(9).toString();
    s.nome = value(10).toString();
    s.dep = value(11).toString();
    s.supplierFound = !value(12).isNull();
    s.historico = value(13);
    s.storedIrBase = value(5);
    m_found.insert(doc, s);
}

const BatchService *BatchServices::find(const QString &doc) const
{
    const auto it = m_found.constFind(doc);
    return it == m_found.cend() ? nullptr : &*it;
}

} // namespace ReceiptStore
