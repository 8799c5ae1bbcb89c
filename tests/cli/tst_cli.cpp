#include "../history/fixture.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>

class TstCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initCreatesEveryTableAndRefusesAnExistingFile();
    void reportCsvMatchesTheWindowsTotals_data();
    void reportCsvMatchesTheWindowsTotals();
    void reportRefusesBadArguments_data();
    void reportRefusesBadArguments();

private:
    struct Result
    {
        int status;
        QString out;
        QString err;
    };
    static Result cli(const QStringList &args);
};

TstCli::Result TstCli::cli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli", args);
    if (!p.waitForFinished(60000))
        return {-1, {}, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void TstCli::initCreatesEveryTableAndRefusesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("novo.sqlite");
    const Result first = cli({"init", "--database", path});
    QCOMPARE(first.status, 0);
    {
        const Database db = Database::openExisting(path);
        int columns = 0;
        for (const char *table : {"tbForn", "tbSec", "tbServicos", "tbControles", "tbRecibos", "tbCod", "tbIR", "tbuser"})
            columns += TableNames::columns(db, table).size();
        QCOMPARE(columns, 18 + 14 + 13 + 2 + 22 + 7 + 5 + 3);
        db.exec("UPDATE tbCod SET Forn = '000123'");
    }
    const Result again = cli({"init", "--database", path});
    QCOMPARE(again.status, 2);
    QVERIFY(again.err.contains("já existe"));
    const Database db = Database::openExisting(path);
    QCOMPARE(Query(db, "SELECT Forn FROM tbCod").scalar().toString(), QStringLiteral("000123"));
}

void TstCli::reportCsvMatchesTheWindowsTotals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("totalLine");
    QTest::newRow("servicos") << QStringList{"servicos"} << int(ReceiptList::View::Services) << ReceiptList::Empty
                              << "Data;Tipo de Serviço;Secretaria;Fornecedor;Valor" << "TOTAL;;;;3500.20";
    QTest::newRow("impostos-fornecedor") << QStringList{"impostos-fornecedor", "--fornecedor", "1"}
                                         << int(ReceiptList::View::SupplierTaxes) << "000001"
                                         << "Data;Tipo de Serviço;IRRF;INSS;ISS;Valor" << "TOTAL;;0.00;110.01;50.00;1000.10";
    QTest::newRow("impostos-recolhidos by kind")
        << QStringList{"impostos-recolhidos", "--tipo", "TRANSPORTES"} << int(ReceiptList::View::CollectedTaxes)
        << ReceiptList::Empty << "Data;Nome do Fornecedor;IRRF;INSS;ISS;Valor" << "TOTAL;;12.34;0.00;0.00;2500.10";
}

void TstCli::reportCsvMatchesTheWindowsTotals()
{
    QFETCH(QStringList, args);
    QFETCH(int, view);
    QFETCH(QString, second);
    QFETCH(QString, header);
    QFETCH(QString, totalLine);
    TempDatabase t;
    seedReceipts(*t.db);
    const QString out = t.dir.filePath("r.csv");
    const Result r = cli(QStringList{"report"} + args + QStringList{"--database", t.path, "--de", "01/03/2026", "--ate", "31/03/2026", "--csv", out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), header);
    QCOMPARE(lines.last(), totalLine);
    ReceiptList::Filter filter{ReceiptList::Empty, second, QDate(2026, 3, 1), QDate(2026, 3, 31),
                               args.contains("--tipo") ? QStringLiteral("TRANSPORTES") : QString()};
    const auto v = ReceiptList::View(view);
    const ReceiptList::Totals totals = ReceiptList::totals(*t.db, ReceiptList::columnsOf(v), filter);
    QCOMPARE(lines.size() - 2, totals.count);
    QVERIFY(lines.last().endsWith(MoneyFormat::plain(totals.total)));
    QVERIFY(lines[1].startsWith("01/03/2026;") || lines[1].startsWith("15/03/2026;"));
}

void TstCli::reportRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown kind") << QStringList{"vendas", "--de", "01/03/2026", "--ate", "31/03/2026"};
    QTest::newRow("invalid date") << QStringList{"servicos", "--de", "31/02/2026", "--ate", "31/03/2026"};
    QTest::newRow("supplier report without supplier")
        << QStringList{"impostos-fornecedor", "--de", "01/03/2026", "--ate", "31/03/2026"};
    QTest::newRow("transport period reversed") << QStringList{"ir-transportes", "--de", "02/03/2026", "--ate", "01/03/2026"};
}

void TstCli::reportRefusesBadArguments()
{
    QFETCH(QStringList, args);
    TempDatabase t;
    const QString out = t.dir.filePath("r.csv");
    const Result r = cli(QStringList{"report"} + args + QStringList{"--database", t.path, "--csv", out});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.startsWith("report: "));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
