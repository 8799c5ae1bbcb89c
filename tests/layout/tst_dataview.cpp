#include "reportfixture.h"
#include "support/testsupport.h"

#include "data/query.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "layout/dataview.h"

#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTest>

using namespace ReportFixture;

class TstDataView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void joinedColumnsTakeSuffix();
    void runLeavesQueryWhereItWas_data();
    void runLeavesQueryWhereItWas();
    void closedQueryIsRunAndClosed();
    void filteredModelGivesItsRowsOnly();
    void statementViewIsReadAgainForEachPass_data();
    void statementViewIsReadAgainForEachPass();

private:
    std::unique_ptr<TempDatabase> m_db;
};

void TstDataView::init()
{
    m_db = std::make_unique<TempDatabase>();
    addRegistries(*m_db->db);
    for (int i = 1; i <= 4; ++i) {
        Receipt r;
        r.cod = QStringLiteral("00000%1").arg(i);
        r.tipo = i % 2 ? QStringLiteral("SERVIÇOS") : QStringLiteral("TRANSPORTES");
        r.data = QDate(2024, 3, i);
        addReceipt(*m_db->db, r);
    }
}

void TstDataView::cleanup()
{
    m_db.reset();
}

void TstDataView::joinedColumnsTakeSuffix()
{
    const DataView view = fromSql(*m_db->db, QStringLiteral("QConectRecibo"), printQuerySql());
    const QStringList expected{
        "Cod",      "Forn",      "Extenso",     "Cpf",    "Total",      "Inss",     "Iss",    "Irrf",
        "Liquido",  "Tipo",      "Data",        "Periodo", "Secretaria", "Ordenador", "Titulo", "DESCRICAO",
        "Ordenador_1", "CpfOrdenador", "Estado", "NOME",  "ENDERECO",   "CPF_1",    "CEP",    "PIS",
        "RG",       "BAIRRO",    "CIDADE",      "Serv",   "Hist",       "Objeto",   "Imprimir", "Setor"};
    QCOMPARE(view.columns(), resultNames(expected));
    QCOMPARE(view.rowCount(), 4);
    // The receipt's authoriser as issued, and the department's current one.
    QCOMPARE(view.value(0, QStringLiteral("Ordenador")).toString(), QStringLiteral("MARIA DAS GRAÇAS PEREIRA"));
    QCOMPARE(view.value(0, QStringLiteral("ordenador_1")).toString(), QStringLiteral("MARIA DAS GRAÇAS PEREIRA (ATUAL)"));
    QCOMPARE(view.value(0, QStringLiteral("Cpf")).toString(), QStringLiteral("12345678909"));
    QCOMPARE(view.value(0, QStringLiteral("CPF_1")).toString(), QStringLiteral("98765432100"));
}

void TstDataView::runLeavesQueryWhereItWas_data()
{
    QTest::addColumn<bool>("forwardOnly");
    QTest::addColumn<int>("stepsBefore");
    QTest::newRow("scrollable query on its third row") << false << 3;
    QTest::newRow("scrollable query before its first row") << false << 0;
    QTest::newRow("forward-only query on its second row") << true << 2;
    QTest::newRow("forward-only query past its last row") << true << 5;
}

void TstDataView::runLeavesQueryWhereItWas()
{
    QFETCH(bool, forwardOnly);
    QFETCH(int, stepsBefore);
    QSqlQuery query(m_db->db->connection());
    query.setForwardOnly(forwardOnly);
    QVERIFY(query.prepare(QStringLiteral("SELECT Cod, Tipo FROM tbRecibos ORDER BY Cod")));
    QVERIFY(query.exec());
    for (int i = 0; i < stepsBefore; ++i)
        query.next();
    const int at = query.at();

    const DataView view = DataView::fromQuery(QStringLiteral("v"), query);

    QCOMPARE(view.rowCount(), 4);
    QCOMPARE(view.value(3, QStringLiteral("Cod")).toString(), QStringLiteral("000004"));
    QVERIFY(query.isActive());
    QCOMPARE(query.at(), at);
    if (at >= 0)
        QCOMPARE(query.value(0).toString(), QStringLiteral("00000%1").arg(at + 1));
}

void TstDataView::closedQueryIsRunAndClosed()
{
    Query query(*m_db->db, QStringLiteral("SELECT Cod FROM \"tbRecibos.DB\" WHERE Tipo = :t ORDER BY Cod"));
    query.bind(QStringLiteral("t"), QStringLiteral("TRANSPORTES"));
    const DataView view = DataView::fromQuery(QStringLiteral("v"), query.sqlQuery());
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(view.value(1, 0).toString(), QStringLiteral("000004"));
    QVERIFY(!query.sqlQuery().isActive());
}

// The taxes report narrows its list by kind with a filter: the view sees
// only what passed it, and the column names of the SQL under the proxy.
void TstDataView::filteredModelGivesItsRowsOnly()
{
    QSqlQuery query(m_db->db->connection());
    QVERIFY(query.prepare(TableNames::translateSql(listSql(true))));
    query.bindValue(QStringLiteral(":SEC"), QStringLiteral("000000"));
    query.bindValue(QStringLiteral(":Forn"), QStringLiteral("000000"));
    query.bindValue(QStringLiteral(":DI"), QStringLiteral("2024-01-01"));
    query.bindValue(QStringLiteral(":DF"), QStringLiteral("2024-12-31"));
    QVERIFY(query.exec());
    QSqlQueryModel model;
    model.setQuery(std::move(query));
    QVERIFY(!model.lastError().isValid());
    model.setHeaderData(9, Qt::Horizontal, QStringLiteral("Tipo de Serviço"));
    QSortFilterProxyModel filter;
    filter.setSourceModel(&model);
    filter.setFilterKeyColumn(9);
    filter.setFilterFixedString(QStringLiteral("TRANSPORTES"));

    const DataView view = DataView::fromModel(QStringLiteral("rvConectImpostos"), filter);
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(view.columnIndex(QStringLiteral("Tipo")), 9);
    QCOMPARE(view.columnIndex(QStringLiteral("CPF_1")), 21);
    QCOMPARE(view.value(0, QStringLiteral("Cod")).toString(), QStringLiteral("000002"));
    QCOMPARE(view.value(1, QStringLiteral("Tipo")).toString(), QStringLiteral("TRANSPORTES"));
}

// A view over a statement holds no rows: each pass runs the statement and
// reads its rows in order, only the columns asked for once narrowed; what it
// reads equals the copied view of the same statement, read through the
// driver or through the database's own interface alike: a number column
// holding a text (an empty amount of an imported receipt) stays a text,
// empty cells stay empty.
void TstDataView::statementViewIsReadAgainForEachPass_data()
{
    QTest::addColumn<bool>("throughDatabase");
    QTest::newRow("through the driver") << false;
    QTest::newRow("through the database's own interface") << true;
}

void TstDataView::statementViewIsReadAgainForEachPass()
{
    QFETCH(bool, throughDatabase);
    // An empty text in an amount column is a file's; a server's amounts are numbers.
    Query(*m_db->db, QStringLiteral("UPDATE \"tbRecibos.DB\" SET Inss = %1, Extenso = NULL WHERE Cod = '000003'")
                         .arg(onServer() ? "NULL" : "''"))
        .exec();
    const ReceiptList::Filter filter{ReceiptList::Empty, ReceiptList::Empty, QDate(2024, 3, 2), QDate(2024, 3, 31), {}};
    Query copied(*m_db->db, ReceiptList::statement(ReceiptList::Columns::Report, filter));
    ReceiptList::bind(copied, filter);
    const DataView whole = DataView::fromQuery(QStringLiteral("v"), copied.sqlQuery());
    Query q(*m_db->db, ReceiptList::statement(ReceiptList::Columns::Report, filter));
    ReceiptList::bind(q, filter);
    const DataView view = throughDatabase ? DataView::fromStatement(QStringLiteral("v"), *m_db->db, q.sqlQuery())
                                          : DataView::fromStatement(QStringLiteral("v"), q.sqlQuery());

    QVERIFY(view.isStreamed());
    QCOMPARE(view.rowCount(), 0);
    QCOMPARE(view.columns(), whole.columns());
    QCOMPARE(whole.rowCount(), 3);
    const int inss = view.columnIndex(QStringLiteral("Inss"));
    if (!onServer())
        QCOMPARE(whole.value(1, inss).typeId(), QMetaType::QString);
    const DataView read = view.collected();
    for (int r = 0; r < whole.rowCount(); ++r) {
        QCOMPARE(read.row(r), whole.row(r));
        for (int c = 0; c < whole.columns().size(); ++c)
            QCOMPARE(read.value(r, c).toString(), whole.value(r, c).toString());
    }

    const int cod = view.columnIndex(QStringLiteral("Cod"));
    const int nome = view.columnIndex(QStringLiteral("NOME"));
    view.stream()->narrow({cod, nome});
    for (int pass = 1; pass <= 2; ++pass) {
        view.stream()->start();
        QStringList codes;
        QVariantList row(view.columns().size());
        while (view.stream()->next(row, {cod, nome})) {
            codes << row.at(cod).toString();
            QCOMPARE(row.at(nome).toString(), QStringLiteral("JOSÉ CARLOS DA SILVA"));
            QVERIFY(row.at(view.columnIndex(QStringLiteral("Total"))).isNull()); // not read
        }
        view.stream()->finish();
        QCOMPARE(codes, (QStringList{"000002", "000003", "000004"}));
    }
}

QTEST_GUILESS_MAIN(TstDataView)
#include "tst_dataview.moc"
