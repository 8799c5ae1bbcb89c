#include "reportfixture.h"
#include "support/testsupport.h"

#include "data/query.h"
#include "data/queryrows.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "history/receiptliststore.h"
#include "layout/dataview.h"
#include "reports/reportviews.h"

#include <QSqlQuery>
#include <QTest>

using namespace ReportFixture;

class TstDataView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void receiptViewsTellTheSecondOrdenadorAndCpfApart_data();
    void receiptViewsTellTheSecondOrdenadorAndCpfApart();
    void runLeavesQueryWhereItWas_data();
    void runLeavesQueryWhereItWas();
    void closedQueryIsRunAndClosed();
    void collectedTaxesListKeepsTheChosenKindOnly_data();
    void collectedTaxesListKeepsTheChosenKindOnly();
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

// A receipt names its authoriser as issued (Ordenador) and its CPF (Cpf);
// the layouts print beside them the department's current authoriser
// (Ordenador_1) and the supplier's CPF (CPF_1). The waiting receipts are
// copied, the reprint list is streamed: both as the windows and the command
// line print them.
void TstDataView::receiptViewsTellTheSecondOrdenadorAndCpfApart_data()
{
    QTest::addColumn<bool>("reprint");
    QTest::newRow("waiting receipts, copied") << false;
    QTest::newRow("reprint list, streamed") << true;
}

void TstDataView::receiptViewsTellTheSecondOrdenadorAndCpfApart()
{
    QFETCH(bool, reprint);
    ReceiptList::Filter year;
    year.from = QDate(2024, 1, 1);
    year.to = QDate(2024, 12, 31);
    const ReportViews::Printout printout = reprint ? ReportViews::reprint(*m_db->db, year)
                                                   : ReportViews::waitingReceipts(*m_db->db);
    const DataView *listed = printout.views.find(printout.views.names().value(0));
    QVERIFY(listed);
    QCOMPARE(listed->isStreamed(), reprint);
    const DataView view = listed->collected();
    QCOMPARE(view.rowCount(), 4);
    for (const char *column : {"Ordenador", "Ordenador_1", "Cpf", "CPF_1"})
        QVERIFY2(view.columnIndex(QString::fromLatin1(column)) >= 0, column);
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

    QueryRows::Copied copied = QueryRows::copy(query);
    const DataView view = DataView::fromRows(QStringLiteral("v"), copied.columns, std::move(copied.rows));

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
    QueryRows::Copied copied = QueryRows::copy(query.sqlQuery());
    const DataView view = DataView::fromRows(QStringLiteral("v"), copied.columns, std::move(copied.rows));
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(view.value(1, 0).toString(), QStringLiteral("000004"));
    QVERIFY(!query.sqlQuery().isActive());
}

// The collected taxes report, chosen by kind, prints that kind's receipts
// only and says so in its heading; "TODOS" prints every kind.
void TstDataView::collectedTaxesListKeepsTheChosenKindOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("transport") << QStringLiteral("TRANSPORTES") << QStringList{"000002", "000004"};
    QTest::newRow("services") << QStringLiteral("SERVIÇOS") << QStringList{"000001", "000003"};
    QTest::newRow("every kind") << QStringLiteral("TODOS") << QStringList{"000001", "000002", "000003", "000004"};
}

void TstDataView::collectedTaxesListKeepsTheChosenKindOnly()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, codes);
    ReceiptList::Filter filter;
    filter.from = QDate(2024, 1, 1);
    filter.to = QDate(2024, 12, 31);
    filter.kind = kind;
    filter.byKind = true;
    const ReportViews::Printout printout = ReportViews::periodReport(
        *m_db->db, ReceiptList::View::CollectedTaxes, filter, QStringLiteral("TODAS"), QStringLiteral("TODAS"));
    QCOMPARE(printout.layoutFile, QStringLiteral("RelImpostos.rav"));
    QCOMPARE(printout.codes(), codes);
    const DataView *list = printout.views.find(QStringLiteral("rvConectImpostos"));
    QVERIFY(list);
    const DataView rows = list->collected();
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (kind != QStringLiteral("TODOS"))
            QCOMPARE(rows.value(r, QStringLiteral("Tipo")).toString(), kind);
    }
    const DataView *heading = printout.views.find(QStringLiteral("rvTempImpostos"));
    QVERIFY(heading);
    QCOMPARE(heading->value(0, QStringLiteral("Tipo")).toString(), kind);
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
    Query copied(*m_db->db, ReceiptListStore::statement(ReceiptList::Columns::Report, filter));
    ReceiptListStore::bind(copied, filter);
    QueryRows::Copied rows = QueryRows::copy(copied.sqlQuery());
    const DataView whole = DataView::fromRows(QStringLiteral("v"), rows.columns, std::move(rows.rows));
    Query q(*m_db->db, ReceiptListStore::statement(ReceiptList::Columns::Report, filter));
    ReceiptListStore::bind(q, filter);
    const DataView view = DataView::fromStream(
        QStringLiteral("v"), throughDatabase ? QueryRows::raw(*m_db->db, q.sqlQuery()) : QueryRows::stream(q.sqlQuery()));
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
