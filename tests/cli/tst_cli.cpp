#include "../history/fixture.h"
#include "../receipts/generationfixture.h"
#include "data/backup.h"
#include "data/counters.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/passwordhash.h"
#include "data/serverrestore.h"
#include "data/structurecheck.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QProcess>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QTest>

class TstCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("ZELVARIN_BINARY_DIR").isEmpty(),
                 "ZELVARIN_BINARY_DIR is not set, so zelvarin-cli cannot be found: run the test through ctest, or set "
                 "ZELVARIN_BINARY_DIR to the build tree (and ZELVARIN_SOURCE_DIR to the source tree)");
    }
    void initCreatesEveryTableAndRefusesAnExistingFile();
    void initTakesTheAdministratorsPasswordFromAFile_data();
    void initTakesTheAdministratorsPasswordFromAFile();
    void reportCsvMatchesTheWindowsTotals_data();
    void reportCsvMatchesTheWindowsTotals();
    void reportRefusesBadArguments_data();
    void reportRefusesBadArguments();
    void reportsOnlyReadTheDatabase();
    void transportReportAppliesItsFilters_data();
    void transportReportAppliesItsFilters();
    void issueStoresTheBatch();
    void issueRefusesABadBatch_data();
    void issueRefusesABadBatch();
    void issueChecksALongBatchAsAWhole();
    void issueRentWithCharges();
    void issueToPdfPrintsAndMarksOnlyItsReceipts();
    void reportCsvShowsFormulasAsText();
    void issueReadsAWindows1252Batch();
    void aHugeBadBatchListsTheFirstHundredProblems();
    void aBadBatchOfAnySizeIsCheckedInFlatMemory();
    void issueToAMissingFolderStoresNothing();
    void aBatchRunTwiceIsRefused_data();
    void aBatchRunTwiceIsRefused();
    void aBatchIsCheckedAgainWithTheLockHeld();
    void outputOntoTheDatabaseIsRefused_data();
    void outputOntoTheDatabaseIsRefused();
    void issuersRunningAtOnceGetDistinctCodes();
    void initsRunningAtOnceLeaveOneGoodDatabase();
    void reportsToPdf_data();
    void reportsToPdf();
    void backupAndRestore();
    void backupRefusesAMissingFolderAndKeepsTheNewest();
    void auditTrailAsCsv();
    void aFailedImportLeavesNoNewTarget();
    void initOnAServer();
    void serverDumpRestoredKeepsEveryCodeIssued();
    void copyMovesEverythingToAServer();
    void copyRefusesWhatItCannotCarry_data();
    void copyRefusesWhatItCannotCarry();
    void incomeStatement_data();
    void incomeStatement();
    void incomeStatementsAreWrittenInFlatMemory();
    void transportReportTotalsEqualTheReceipts();
    void checkLayoutUsesTheProgramsStatements_data();
    void checkLayoutUsesTheProgramsStatements();
    void anOutputCutShortLeavesNoFile_data();
    void anOutputCutShortLeavesNoFile();
    void aKillBeforeThePdfIsNamedLeavesTheReceiptsWaiting();
    void aTamperedTrailIsNamedAndItsGuardMadeAgain_data();
    void aTamperedTrailIsNamedAndItsGuardMadeAgain();
    void waitingReceiptsPerClerkAndKind();

private:
    struct Result
    {
        int status;
        QString out;
        QString err;
    };
    static Result cli(const QStringList &args);
    // The same on a disk whose folder `full` takes only `freeBytes` more
    // bytes (or that is killed as a file there takes its name).
    static Result cliOnSmallDisk(const QStringList &args, const QString &full, qint64 freeBytes,
                                 bool killAtRename = false);
    // The peak resident memory (kB) of one run, its output thrown away, and
    // its exit status.
    static long peakKb(const QStringList &args, int *status);
};

long TstCli::peakKb(const QStringList &args, int *status)
{
    // Read from /proc while it runs: the system's count of a child's peak
    // (wait4) carries over the peak of the process that started it.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli", args);
    if (!p.waitForStarted())
        return -1;
    QFile proc(QStringLiteral("/proc/%1/status").arg(p.processId()));
    long peak = 0;
    QElapsedTimer clock;
    clock.start();
    do {
        if (proc.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : proc.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    peak = std::max(peak, line.mid(6).trimmed().split(' ').first().toLong());
            }
            proc.close();
        }
    } while (!p.waitForFinished(2) && clock.elapsed() < 120000);
    if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::NormalExit)
        return -1;
    *status = p.exitCode();
    return peak;
}

TstCli::Result TstCli::cli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli", args);
    if (!p.waitForFinished(60000))
        return {-1, {}, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TstCli::Result TstCli::cliOnSmallDisk(const QStringList &args, const QString &full, qint64 freeBytes, bool killAtRename)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", ZELVARIN_FULLDISK);
    env.insert("ZELVARIN_TEST_FULL_DIR", QFileInfo(full).absoluteFilePath());
    env.insert("ZELVARIN_TEST_FREE_BYTES", QString::number(freeBytes));
    if (killAtRename)
        env.insert("ZELVARIN_TEST_KILL_AT_RENAME", "1");
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli", args);
    if (!p.waitForFinished(60000))
        return {-1, {}, {}};
    return {p.exitStatus() == QProcess::CrashExit ? -2 : p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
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
        for (const char *table : {"tbForn", "tbSec", "tbServicos", "tbControles", "tbRecibos", "tbCod", "tbIR", "tbuser",
                                  "tbVigencias", "tbFontes", "tbAuditoria", "tbLotes", "tbOutrasFontes"})
            columns += TableNames::columns(db, table).size();
        QCOMPARE(columns, 23 + 14 + 13 + 2 + 30 + 14 + 6 + 5 + 14 + 2 + 10 + 6 + 6);
        // ADMIN's known password is changed at the first login.
        QCOMPARE(Query(db, "SELECT TrocarSenha FROM tbuser WHERE Nome = 'ADMIN'").scalar().toInt(), 1);
        db.exec("UPDATE tbCod SET Forn = '000123'");
    }
    const Result again = cli({"init", "--database", path});
    QCOMPARE(again.status, 2);
    QVERIFY(again.err.contains("já existe"));
    const Database db = Database::openExisting(path);
    QCOMPARE(Query(db, "SELECT Forn FROM tbCod").scalar().toString(), QStringLiteral("000123"));
}

void TstCli::initTakesTheAdministratorsPasswordFromAFile_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file there
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("a line") << QByteArray("senha-da-instalacao\n") << 0 << "Usuário ADMIN, com a senha do arquivo.";
    QTest::newRow("without a line end, blanks kept") << QByteArray(" com brancos ") << 0
                                                     << "Usuário ADMIN, com a senha do arquivo.";
    QTest::newRow("too short") << QByteArray("abc\n") << 2 << "A senha deve ter pelo menos 6 caracteres. Nada foi criado.";
    QTest::newRow("empty") << QByteArray("") << 2 << "A senha deve ter pelo menos 6 caracteres. Nada foi criado.";
    QTest::newRow("no file") << QByteArray() << 2 << "não foi possível ler a senha em";
}

// For installs and scripts: ADMIN's password from a file's first line, no
// change forced; a password the program refuses creates nothing.
void TstCli::initTakesTheAdministratorsPasswordFromAFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath("novo.sqlite");
    const QString secret = dir.filePath("senha.txt");
    if (!file.isNull()) {
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const Result r = cli({"init", "--database", path, "--senha-admin-arquivo", secret});
    QVERIFY2(r.status == status, qPrintable(r.err));
    QVERIFY2((status == 0 ? r.out : r.err).contains(said), qPrintable(r.out + r.err));
    if (status != 0) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    const Database db = Database::openExisting(path);
    Query admin(db, "SELECT Senha, TrocarSenha FROM tbuser WHERE Nome = 'ADMIN'");
    admin.exec();
    QVERIFY(admin.next());
    const QString typed = QString::fromUtf8(file).remove(u'\n');
    QVERIFY(PasswordHash::matches(admin.value(0).toString(), typed));
    QVERIFY(!PasswordHash::matches(admin.value(0).toString(), "admin"));
    QCOMPARE(admin.value(1).toInt(), 0);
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
                                         << "Data;Tipo de Serviço;IRRF;INSS;ISS;SEST/SENAT;Valor" << "TOTAL;;0.00;110.01;50.00;0.00;1000.10";
    QTest::newRow("impostos-recolhidos by kind")
        << QStringList{"impostos-recolhidos", "--tipo", "TRANSPORTES"} << int(ReceiptList::View::CollectedTaxes)
        << ReceiptList::Empty << "Data;Nome do Fornecedor;IRRF;INSS;ISS;SEST/SENAT;Valor" << "TOTAL;;12.34;0.00;0.00;0.00;2500.10";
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
    QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions()); // names and CPFs: the owner's only
    // Counted here, in SQL of its own: the receipts of the period whose
    // department and supplier are registered, narrowed as the arguments say.
    QString where = "R.Data BETWEEN '2026-03-01' AND '2026-03-31' AND R.Secretaria IN (SELECT COD FROM tbSec) "
                    "AND R.Forn IN (SELECT CODIGO FROM tbForn)";
    if (second != ReceiptList::Empty)
        where += " AND R.Forn = '" + second + "'";
    if (args.contains("--tipo"))
        where += " AND R.Tipo = 'TRANSPORTES'";
    Query expected(*t.db, "SELECT count(*), sum(CAST(round(R.Total * 100) AS INTEGER)) FROM tbRecibos R WHERE " + where);
    expected.exec();
    QVERIFY(expected.next());
    Q_UNUSED(view);
    QCOMPARE(lines.size() - 2, expected.value(0).toInt());
    QVERIFY(lines.last().endsWith(MoneyFormat::plain(Money::fromCents(expected.value(1).toLongLong()))));
    QVERIFY(lines[1].startsWith("01/03/2026;") || lines[1].startsWith("15/03/2026;"));
}

void TstCli::reportRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown kind") << QStringList{"vendas", "--de", "01/03/2026", "--ate", "31/03/2026"} << QString();
    QTest::newRow("invalid date") << QStringList{"servicos", "--de", "31/02/2026", "--ate", "31/03/2026"} << QString();
    QTest::newRow("supplier report without supplier")
        << QStringList{"impostos-fornecedor", "--de", "01/03/2026", "--ate", "31/03/2026"} << QString();
    QTest::newRow("transport period reversed") << QStringList{"ir-transportes", "--de", "02/03/2026", "--ate", "01/03/2026"} << QString();
    QTest::newRow("statement without a year") << QStringList{"comprovante"} << QString();
    QTest::newRow("statement with a two-digit year") << QStringList{"comprovante", "--ano", "26"} << QString();
    QTest::newRow("statement takes no period") << QStringList{"comprovante", "--ano", "2026", "--de", "01/01/2026"} << QString();
    QTest::newRow("period reversed, any report") << QStringList{"servicos", "--de", "02/03/2026", "--ate", "01/03/2026"} << "--ate antes de --de";
    QTest::newRow("unknown department") << QStringList{"servicos", "--secretaria", "77", "--de", "01/03/2026", "--ate", "31/03/2026"} << "secretaria 000077 não cadastrada";
    QTest::newRow("unknown supplier") << QStringList{"impostos-fornecedor", "--fornecedor", "78", "--de", "01/03/2026", "--ate", "31/03/2026"} << "fornecedor 000078 não cadastrado";
    QTest::newRow("unknown classification") << QStringList{"impostos-recolhidos", "--classificacao", "79", "--de", "01/03/2026", "--ate", "31/03/2026"} << "classificação 000079 não cadastrada";
    QTest::newRow("a transport report has no kind") << QStringList{"ir-transportes", "--tipo", "TRANSPORTES", "--de", "01/03/2026", "--ate", "31/03/2026"} << "--tipo não se aplica ao relatório ir-transportes";
    QTest::newRow("a transport report has no classification") << QStringList{"ir-transportes", "--classificacao", "1", "--de", "01/03/2026", "--ate", "31/03/2026"} << "--classificacao não se aplica";
    QTest::newRow("services have no classification") << QStringList{"servicos", "--classificacao", "1", "--de", "01/03/2026", "--ate", "31/03/2026"} << "--classificacao não se aplica ao relatório servicos";
    QTest::newRow("taxes collected have no supplier") << QStringList{"impostos-recolhidos", "--fornecedor", "1", "--de", "01/03/2026", "--ate", "31/03/2026"} << "--fornecedor não se aplica ao relatório impostos-recolhidos";
    QTest::newRow("unknown supplier, income statement") << QStringList{"comprovante", "--ano", "2026", "--fornecedor", "80"} << "fornecedor 000080 não cadastrado";
}

void TstCli::reportRefusesBadArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    TempDatabase t;
    const QString out = t.dir.filePath("r.csv");
    const Result r = cli(QStringList{"report"} + args + QStringList{"--database", t.path, "--csv", out});
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.startsWith("report: "));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

// A report opens the database for reading only: the file and its folder are
// as they were (no journal, no WAL files left beside it, the journal mode an
// older version left kept), and it runs where the folder cannot be written
// (a read-only share; the permission holds only for a user other than root,
// the folder's listing for every user).
void TstCli::reportsOnlyReadTheDatabase()
{
    if (onServer())
        QSKIP("an SQLite file and its folder");
    TempDatabase t;
    seedReceipts(*t.db);
    t.db.reset();
    {
        QProcess shell; // a file an older version left in the plain journal mode
        shell.start("sqlite3", {t.path, "PRAGMA journal_mode=DELETE"});
        QVERIFY(shell.waitForFinished());
    }
    const auto fileBytes = [&] { QFile f(t.path); f.open(QIODevice::ReadOnly); return f.readAll(); };
    const auto listing = [&] { return QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    const QByteArray before = fileBytes();
    const QStringList filesBefore = listing();
    QTemporaryDir out;
    QFile folder(t.dir.path());
    const QFile::Permissions writable = folder.permissions();
    QVERIFY(folder.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    const Result r = cli({"report", "servicos", "--database", t.path, "--de", "01/03/2026", "--ate", "31/03/2026",
                          "--csv", out.filePath("r.csv")});
    folder.setPermissions(writable);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(QFile(out.filePath("r.csv")).size() > 0);
    QCOMPARE(fileBytes(), before);
    QCOMPARE(listing(), filesBefore);
    QProcess shell;
    shell.start("sqlite3", {t.path, "PRAGMA journal_mode"});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("delete"));
}

namespace {
const QString BatchHeader = QStringLiteral("servico;valor;emissao;competencia");
const QString RentBatchHeader = BatchHeader + QStringLiteral(";encargos");

QString writeBatch(const QTemporaryDir &dir, const QString &body, const QString &name = QStringLiteral("lote.csv"),
                   const QString &header = BatchHeader)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write((header + u'\n' + body).toUtf8());
    return path;
}
} // namespace

void TstCli::issueStoresTheBatch()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;3.000,00;05/03/2026;referente a marco\n000002;1000.00;09/03/2026;REFERENTE A MARCO\n");
    const Result r = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("000001;000001;3000.00;120.00;150.00;364.50;2365.50;0.00\n"
                                   "000002;000001;1000.00;40.00;50.00;297.00;613.00;0.00\n"));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1 AND Programa = '000007'").scalar().toInt(), 2);
    QCOMPARE(Query(*t.db, "SELECT Periodo FROM tbRecibos WHERE Cod = '000001'").scalar().toString(),
             QStringLiteral("REFERENTE A MARCO"));
}

void TstCli::issueRefusesABadBatch_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown service") << "000009;10,00;05/03/2026;X\n" << "linha 2: serviço 000009 não cadastrado";
    QTest::newRow("another kind") << "3;10,00;05/03/2026;X\n" << "linha 2: serviço 000003 é do tipo TRANSPORTES";
    QTest::newRow("another department") << "4;10,00;05/03/2026;X\n" << "linha 2: serviço 000004 é da secretaria 000003";
    QTest::newRow("amount zero") << "1;0,00;05/03/2026;X\n" << "linha 2: o valor do recibo deve ser maior que zero";
    QTest::newRow("amount too large") << "1;1.000.000.000,00;05/03/2026;X\n"
                                      << "linha 2: valor '1.000.000.000,00' acima de 999.999.999,99, o maior que o recibo escreve por extenso";
    QTest::newRow("invalid date") << "1;10,00;31/02/2026;X\n" << "linha 2: data de emissão inválida";
    QTest::newRow("competence only the offered prefix") << "1;10,00;05/03/2026;REFERENTE A \n"
                                                        << "linha 2: a competência não diz o mês";
    QTest::newRow("competence empty") << "1;10,00;05/03/2026;\n" << "linha 2: a competência não diz o mês";
    QTest::newRow("dependants not a number") << "5;10,00;05/03/2026;X\n" << "linha 2: o número de dependentes";
    QTest::newRow("control character") << "1;10,00;05/03/2026;REF\x01X\n" << "linha 2: caractere de controle U+0001";
    QTest::newRow("NUL") << QStringLiteral("1;10,00;05/03/2026;REF") + QChar(0) + QStringLiteral("X\n")
                         << "linha 2: caractere de controle U+0000";
    QTest::newRow("a character the receipt cannot print") << QStringLiteral("1;10,00;05/03/2026;MAR\U0001F600\n")
                                                          << "linha 2: a competência tem o caractere U+1F600";
    QTest::newRow("year 0001") << "1;10,00;05/03/0001;X\n" << "linha 2: data de emissão inválida";
    QTest::newRow("year 9999") << "1;10,00;05/03/9999;X\n" << "linha 2: data de emissão inválida";
    QTest::newRow("duplicate service, good first line") << "1;10,00;05/03/2026;X\n1;20,00;06/03/2026;X\n"
                                                       << "linha 3: serviço 000001 repetido no lote";
    QTest::newRow("a percentage above 100") << "6;10,00;05/03/2026;X\n" << "linha 2: o serviço 000006 tem ISS 150 fora de 0 a 100";
    QTest::newRow("a negative percentage") << "7;10,00;05/03/2026;X\n" << "linha 2: o serviço 000007 tem INSS -5 fora de 0 a 100";
    QTest::newRow("charges on a service receipt") << "ENCARGOS\n1;10,00;05/03/2026;X;2,00\n"
                                                  << "linha 2: encargos só se informam em recibos de aluguel";
    QTest::newRow("a TAB in the competence") << "1;10,00;05/03/2026;MARCO\t2026\n"
                                             << "linha 2: caractere de controle U+0009";
    // What was read is quoted at most 200 characters, then "…".
    QTest::newRow("a long amount") << "1;" + QString(600, u'9') + "x;05/03/2026;X\n"
                                   << "linha 2: valor inválido '" + QString(200, u'9') + "…'\n";
    QTest::newRow("a long service code") << QString(300, u'7') + ";10,00;05/03/2026;X\n"
                                         << "linha 2: serviço " + QString(200, u'7') + "… não cadastrado\n";
    QTest::newRow("a line of 50 MB") << "1;10,00;05/03/2026;" + QString(50 * 1000 * 1000, u'X') + "\n"
                                     << "linha 2: linha com mais de 1000 caracteres\nNenhum recibo foi gravado.\n";
}

void TstCli::issueRefusesABadBatch()
{
    QFETCH(QString, body);
    QFETCH(QString, error);
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000003', 'EDUCACAO')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000002', 'SEM DEP', 'X')");
    t.db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo) VALUES "
               "('000003', '000001', '000002', 'TRANSPORTES'), ('000004', '000001', '000003', 'SERVIÇOS'),"
               "('000005', '000002', '000002', 'SERVIÇOS')");
    t.db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) VALUES "
               "('000006', '000001', '000002', 'SERVIÇOS', 11, 150, 100, 100), "
               "('000007', '000001', '000002', 'SERVIÇOS', -5, 5, 100, 100)");
    // "ENCARGOS" first: the batch has the fifth column.
    const bool charges = body.startsWith(u"ENCARGOS\n");
    const QString batch = writeBatch(t.dir, charges ? body.mid(9) : body, QStringLiteral("lote.csv"),
                                     charges ? RentBatchHeader : BatchHeader);
    const Result r = cli({"issue", "--database", t.path, "--kind", "servicos", "--department", "000002", "--csv", batch});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith(error), qPrintable(r.err.left(1000)));
    QVERIFY(r.err.size() < 1000); // nothing echoed whole
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
    QCOMPARE(Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000000"));
}

namespace {
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}
} // namespace

void TstCli::transportReportAppliesItsFilters_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("heading");
    QTest::newRow("none") << QStringList{} << "8055.75" << "Secretaria: TODAS";
    QTest::newRow("a department") << QStringList{"--secretaria", "2"} << "3734.66" << "Secretaria: SAUDE";
    QTest::newRow("a supplier") << QStringList{"--fornecedor", "3"} << "4321.09" << "Fornecedor: CARLOS DIAS";
    QTest::newRow("nothing in common") << QStringList{"--secretaria", "3", "--fornecedor", "1"} << "0.00"
                                       << "Fornecedor: ANA LIMA";
}

// --secretaria and --fornecedor narrow both outputs and are named in the
// PDF's heading.
void TstCli::transportReportAppliesItsFilters()
{
    QFETCH(QStringList, filters);
    QFETCH(QString, total);
    QFETCH(QString, heading);
    TempDatabase t;
    seedReceipts(*t.db); // BRUNO REIS: 2,500.10 in department 2
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido) VALUES "
               "('000010', '000001', '000002', '2026-03-05', 'TRANSPORTES', 1234.56, 135.80, 0, 18.52, 1080.24),"
               "('000012', '000003', '000003', '2026-03-31', 'TRANSPORTES', 4321.09, 475.32, 0, 95.11, 3750.66)");
    const QStringList report = QStringList{"report", "ir-transportes", "--database", t.path, "--de", "01/03/2026",
                                           "--ate", "31/03/2026"} + filters;
    const QString csv = t.dir.filePath("ir.csv");
    const QString pdf = t.dir.filePath("ir.pdf");
    Result r = cli(report + QStringList{"--csv", csv});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    r = cli(report + QStringList{"--pdf", pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.last().startsWith("TOTAL;;" + total + ';'), qPrintable(lines.last()));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(heading), qPrintable(text));
    QVERIFY2(text.contains("Período: 01/03/2026 a 31/03/2026"), qPrintable(text));
}

// Rent with the landlord's charges in the fifth column: stored, and out of
// the IR base (6,500.00 less 500.00 withholds what 6,000.00 does).
// A batch longer than the services the program reads at once: a service
// repeated far from its first line, and an unknown one after it, are still
// found; without them every line is issued.
void TstCli::issueChecksALongBatchAsAWhole()
{
    TempDatabase t;
    seedGeneration(*t.db);
    constexpr int Lines = 250;
    QString good;
    {
        Transaction tx(*t.db);
        Query service(*t.db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) "
                             "VALUES (:d, '000001', '000002', 'SERVIÇOS', 11, 5, 100, 100)");
        for (int i = 1; i <= Lines; ++i) {
            const QString doc = QString::asprintf("%06d", 1000 + i);
            service.bind("d", doc).exec();
            good += doc + QStringLiteral(";10,00;05/03/2026;REFERENTE A MARCO\n");
        }
        tx.commit();
    }
    const QString bad = writeBatch(t.dir, good + "001001;10,00;06/03/2026;X\n000999;10,00;06/03/2026;X\n",
                                   QStringLiteral("ruim.csv"));
    const Result refused = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", bad});
    QCOMPARE(refused.status, 2);
    QCOMPARE(refused.err, QStringLiteral("linha %1: serviço 001001 repetido no lote\n"
                                         "linha %2: serviço 000999 não cadastrado\nNenhum recibo foi gravado.\n")
                              .arg(Lines + 2)
                              .arg(Lines + 3));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);

    const Result issued = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv",
                               writeBatch(t.dir, good, QStringLiteral("bom.csv"))});
    QVERIFY2(issued.status == 0, qPrintable(issued.err));
    QCOMPARE(Query(*t.db, "SELECT count(DISTINCT Serv) FROM tbRecibos").scalar().toInt(), Lines);
}

void TstCli::issueRentWithCharges()
{
    TempDatabase t;
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000002', 'SAUDE', '11222333000181')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES ('000001', 'ANA', '52998224725', '0')");
    t.db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss, Programa) VALUES "
               "('000001', '000001', '000002', 'ALUGUEL DE IMÓVEIS', 0, 0, 100, 0, '000001')");
    const QString path = writeBatch(t.dir, "1;6.500,00;05/03/2026;REFERENTE A MARCO;500,00\n", "aluguel.csv",
                                    RentBatchHeader);
    const Result r = cli({"issue", "--database", t.path, "--kind", "aluguel", "--department", "2", "--csv", path});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("000001;000001;6500.00;0.00;0.00;394.54;6105.46;0.00\n"));
    QCOMPARE(Query(*t.db, "SELECT Encargos FROM tbRecibos").scalar().toDouble(), 500.0);
}

void TstCli::issueToPdfPrintsAndMarksOnlyItsReceipts()
{
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total) VALUES "
               "('000050', '000001', '000002', '2026-02-01', 'SERVIÇOS', 10)"); // left waiting before
    const QString batch = writeBatch(t.dir, "1;1,50;05/03/2026;REFERENTE A MARCO\n2;10,00;05/03/2026;REFERENTE A MARCO\n");
    const QString pdf = t.dir.filePath("recibos.pdf");
    const Result r = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch,
                          "--pdf", pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The receipt left waiting had no IR base: the check at the start says so.
    QCOMPARE(r.err, QStringLiteral("1 recibo(s) sem base de IR receberam a do seu serviço (100 % sem serviço).\n"));
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("UM REAL E CINQUENTA CENTAVOS"));
    QVERIFY2(text.contains("(DEZ REAIS)"), qPrintable(text)); // no blank before the parenthesis
    // Only this batch's receipts: the one left waiting stays on its list.
    QVERIFY(!text.contains("000050"));
    QCOMPARE(Query(*t.db, "SELECT Cod FROM tbRecibos WHERE Imprimir = 1").scalar().toString(), QStringLiteral("000050"));
    QCOMPARE(QFile::permissions(pdf) & 0x0077, QFileDevice::Permissions());
}

void TstCli::reportCsvShowsFormulasAsText()
{
    TempDatabase t;
    seedReceipts(*t.db);
    t.db->exec("UPDATE tbForn SET NOME = '=HYPERLINK(\"http://x\";\"y\")' WHERE CODIGO = '000001'");
    t.db->exec("UPDATE tbForn SET NOME = '@SOMA' WHERE CODIGO = '000002'");
    const QString out = t.dir.filePath("r.csv");
    const Result r = cli({"report", "servicos", "--database", t.path, "--de", "01/03/2026", "--ate", "31/03/2026",
                          "--csv", out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(";\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\";"), qPrintable(text));
    QVERIFY2(text.contains(";\"'@SOMA\";"), qPrintable(text));
    QVERIFY(!text.contains(";=") && !text.contains(";@"));
}

void TstCli::issueReadsAWindows1252Batch()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = t.dir.filePath("lote.csv");
    QFile f(batch);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("servico;valor;emissao;competencia\r\n1;10,00;05/03/2026;REFERENTE A MAR\xC7O\r\n"); // as a spreadsheet saves it
    f.close();
    const Result r = cli({"issue", "--database", t.path, "--tipo", "SERVIÇOS", "--secretaria", "2", "--csv", batch}); // the Portuguese names
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.err.contains("Windows-1252"));
    QCOMPARE(Query(*t.db, "SELECT Periodo FROM tbRecibos").scalar().toString(), QStringLiteral("REFERENTE A MARÇO"));
}

void TstCli::aHugeBadBatchListsTheFirstHundredProblems()
{
    TempDatabase t;
    seedGeneration(*t.db);
    QString body;
    for (int i = 0; i < 250; ++i) // services that do not exist
        body += QStringLiteral("%1;10,00;05/03/2026;X\n").arg(100 + i);
    const Result r = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv",
                          writeBatch(t.dir, body)});
    QCOMPARE(r.status, 2);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 102);
    QVERIFY(lines[99].startsWith("linha 101: "));
    QCOMPARE(lines[100], QStringLiteral("... e mais 150 problemas não listados (250 ao todo)"));
    QCOMPARE(lines.last(), QStringLiteral("Nenhum recibo foi gravado."));
}

// A batch of bad lines is checked in pieces: four times the lines, the same
// peak (it grew with the file when the file was read whole and every code
// in it remembered).
void TstCli::aBadBatchOfAnySizeIsCheckedInFlatMemory()
{
    if (underAddressSanitizer())
        QSKIP("peak memory under AddressSanitizer");
    TempDatabase t;
    seedGeneration(*t.db);
    auto peakFor = [&](int lines) {
        const QString path = t.dir.filePath(QStringLiteral("ruim%1.csv").arg(lines));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return -1L;
        f.write(BatchHeader.toUtf8() + '\n');
        for (int i = 0; i < lines; ++i) // services that do not exist, each code once
            f.write(QStringLiteral("%1;10,00;05/03/2026;X\n").arg(1000000 + i).toUtf8());
        f.close();
        int status = -1;
        const long kb = peakKb({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", path},
                               &status);
        return status == 2 ? kb : -1L;
    };
    const long small = peakFor(50000);
    const long large = peakFor(200000);
    QVERIFY(small > 0 && large > 0);
    QVERIFY2(large - small < 4096, qPrintable(QStringLiteral("%1 kB against %2 kB").arg(large).arg(small)));
}

void TstCli::issueToAMissingFolderStoresNothing()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;10,00;05/03/2026;X\n2;20,00;05/03/2026;X\n");
    const Result r = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch,
                          "--pdf", t.dir.filePath("nao-existe/recibos.pdf")});
    QCOMPARE(r.status, 2);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
    // Running the same batch again once the folder exists issues each receipt once.
    QVERIFY(QDir(t.dir.path()).mkdir("nao-existe"));
    const Result again = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch,
                              "--pdf", t.dir.filePath("nao-existe/recibos.pdf")});
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 0").scalar().toInt(), 2);
}

void TstCli::aBatchRunTwiceIsRefused_data()
{
    QTest::addColumn<QString>("secondBody"); // empty: the same file
    QTest::addColumn<QString>("department");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the same file") << "" << "2" << true;
    QTest::newRow("the same bytes in another file") << "1;3.000,00;05/03/2026;X\n2;1000.00;09/03/2026;X\n" << "2" << true;
    QTest::newRow("one byte more") << "1;3.000,00;05/03/2026;X\n2;1000.00;09/03/2026;X \n" << "2" << false;
    QTest::newRow("another department") << "" << "3" << false;
}

void TstCli::aBatchRunTwiceIsRefused()
{
    QFETCH(QString, secondBody);
    QFETCH(QString, department);
    QFETCH(bool, refused);
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000003', 'EDUCACAO')");
    const QString body = "1;3.000,00;05/03/2026;X\n2;1000.00;09/03/2026;X\n";
    const QString batch = writeBatch(t.dir, body);
    const QStringList first{"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch};
    const Result r = cli(first);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The terminal was closed: nothing of the output above was seen.
    if (department == "3") // the batch's services belong to department 2
        t.db->exec("UPDATE tbServicos SET Secretaria = '000003'");
    const QString second = secondBody.isEmpty() ? batch : writeBatch(t.dir, secondBody, "copia.csv");
    const Result again = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", department, "--csv",
                              second});
    if (!refused) {
        QVERIFY2(again.status == 0, qPrintable(again.err));
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 4);
        return;
    }
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.startsWith("issue: este lote já foi emitido em "), qPrintable(again.err));
    QVERIFY2(again.err.contains(": recibos 000001 a 000002.\n"), qPrintable(again.err));
    QVERIFY(again.err.contains("--novamente"));
    QVERIFY(again.out.isEmpty());
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 2);

    // Asked for: issued again, and the trail says so.
    const Result forced = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv",
                               second, "--novamente"});
    QVERIFY2(forced.status == 0, qPrintable(forced.err));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 4);
    QCOMPARE(Query(*t.db, "SELECT Recibos FROM tbLotes").scalar().toString(), QStringLiteral("000003,000004"));
    const QString detail = Query(*t.db, "SELECT Detalhe FROM tbAuditoria WHERE Acao = 'Lote emitido novamente'")
                               .scalar()
                               .toString();
    QVERIFY2(detail.contains("recibos 000001 a 000002; agora: recibos 000003 a 000004"), qPrintable(detail));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbAuditoria WHERE Acao = 'Recibo emitido'").scalar().toInt(), 4);
}

void TstCli::aBatchIsCheckedAgainWithTheLockHeld()
{
    if (onServer())
        QSKIP("the file's write lock held by another connection");
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;100,00;05/03/2026;X\n");
    // Another program holds the write lock; while the batch waits for it, the
    // service moves to another department.
    Database other = t.reopen();
    auto tx = std::make_unique<Transaction>(other);
    other.exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000009', 'OBRAS')");
    QProcess p;
    p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli",
            {"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch});
    QVERIFY(p.waitForStarted());
    QTest::qWait(1500); // checked once, now waiting for the lock
    other.exec("UPDATE tbServicos SET Secretaria = '000009' WHERE Doc = '000001'");
    tx->commit();
    tx.reset();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains("Nenhum recibo foi gravado."), "");
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
}

void TstCli::outputOntoTheDatabaseIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("report --csv") << QStringList{"report", "servicos", "--de", "01/03/2026", "--ate", "31/03/2026", "--csv"}
                                  << QString();
    QTest::newRow("report --pdf") << QStringList{"report", "servicos", "--de", "01/03/2026", "--ate", "31/03/2026", "--pdf"}
                                  << QString();
    QTest::newRow("issue --pdf") << QStringList{"issue", "--kind", "SERVIÇOS", "--department", "2", "--pdf"} << QString();
    QTest::newRow("issue --pdf journal") << QStringList{"issue", "--kind", "SERVIÇOS", "--department", "2", "--pdf"}
                                         << QStringLiteral("-wal");
}

void TstCli::outputOntoTheDatabaseIsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, suffix);
    if (onServer())
        QSKIP("a server database has no file to overwrite");
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;10,00;05/03/2026;X\n");
    QStringList full = args;
    full << t.path + suffix << "--database" << t.path;
    if (args.first() == "issue")
        full << "--csv" << batch;
    const Result r = cli(full);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(t.path + suffix), qPrintable(r.err));
    const Database again = Database::openExisting(t.path);
    QCOMPARE(Query(again, "PRAGMA integrity_check").scalar().toString(), QStringLiteral("ok"));
    QCOMPARE(Query(again, "SELECT count(*) FROM tbServicos").scalar().toInt(), 2);
    QCOMPARE(Query(again, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
}

void TstCli::issuersRunningAtOnceGetDistinctCodes()
{
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000003', 'EDUCACAO')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000002', 'BRUNO', '0'), ('000003', 'CARLA', '0')");
    t.db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) VALUES "
               "('000003', '000002', '000003', 'SERVIÇOS', 11, 5, 100, 100),"
               "('000004', '000003', '000002', 'SERVIÇOS', 11, 5, 100, 100)");
    // Different departments, and the same department with different suppliers.
    const QList<QPair<QString, QString>> runs{{"2", "1;100,00;05/03/2026;X\n2;200,00;05/03/2026;X\n"},
                                              {"3", "3;300,00;05/03/2026;X\n"},
                                              {"2", "4;400,00;05/03/2026;X\n"}};
    QList<QProcess *> processes;
    for (int i = 0; i < runs.size(); ++i) {
        const QString batch = writeBatch(t.dir, runs[i].second, QStringLiteral("lote%1.csv").arg(i));
        auto *p = new QProcess(this);
        p->start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli",
                 {"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", runs[i].first, "--csv", batch});
        processes << p;
    }
    for (QProcess *p : processes) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    Query totals(*t.db, "SELECT count(DISTINCT Cod), count(*), sum(Total) FROM tbRecibos");
    QVERIFY(totals.exec().next());
    QCOMPARE(totals.value(0).toInt(), 4);
    QCOMPARE(totals.value(1).toInt(), 4);
    QCOMPARE(totals.value(2).toDouble(), 1000.0);
    QCOMPARE(Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000004"));
}

void TstCli::initsRunningAtOnceLeaveOneGoodDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("novo.sqlite");
    QList<QProcess *> processes;
    for (int i = 0; i < 4; ++i) {
        auto *p = new QProcess(this);
        p->start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli", {"init", "--database", path});
        processes << p;
    }
    int winners = 0;
    for (QProcess *p : processes) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY(p->exitCode() == 0 || p->exitCode() == 2);
        winners += p->exitCode() == 0;
    }
    QCOMPARE(winners, 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"novo.sqlite"});
    const Database db = Database::openExisting(path);
    QCOMPARE(Query(db, "SELECT Nome FROM tbuser").scalar().toString(), QStringLiteral("ADMIN"));
}

void TstCli::reportsToPdf_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("date");
    QTest::newRow("servicos") << QStringList{"servicos"} << "RELATÓRIO GERAL DE SERVIÇOS" << "01/03/2026 a 31/03/2026";
    QTest::newRow("impostos-fornecedor") << QStringList{"impostos-fornecedor", "--fornecedor", "2"} << "BRUNO REIS"
                                         << "01/03/2026 a 31/03/2026";
    QTest::newRow("impostos-recolhidos") << QStringList{"impostos-recolhidos"} << "IMPOSTOS" << "01/03/2026 a 31/03/2026";
    QTest::newRow("impostos-recolhidos states its filters")
        << QStringList{"impostos-recolhidos", "--tipo", "TRANSPORTES", "--classificacao", "1"}
        << "Classificação: GERAL" << "Tipo: TRANSPORTES";
    QTest::newRow("ir-transportes") << QStringList{"ir-transportes"} << "RECOLHIMENTO DO IRF" << "01/03/2026 a 31/03/2026";
}

void TstCli::reportsToPdf()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QFETCH(QString, date);
    TempDatabase t;
    seedReceipts(*t.db);
    const QString pdf = t.dir.filePath("r.pdf");
    const Result r = cli(QStringList{"report"} + args
                         + QStringList{"--database", t.path, "--de", "01/03/2026", "--ate", "31/03/2026", "--pdf", pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(expected, Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(text.contains(date), qPrintable(text));
}

void TstCli::backupAndRestore()
{
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbRecibos (Cod) VALUES ('000001')").exec();
    const QString folder = t.dir.filePath("copias");
    const Result backup = cli({"backup", "--database", t.path, "--to", folder, "--criar-pasta"});
    if (onServer()) { // with the server's own pg_dump (serverDumpRestoredKeepsEveryCodeIssued)
        QVERIFY2(backup.status == 0, qPrintable(backup.err));
        QVERIFY2(backup.out.trimmed().endsWith(".dump"), qPrintable(backup.out));
        const Result restore = cli({"restore", "--database", t.path, "--from", folder + "/x.sqlite"});
        QCOMPARE(restore.status, 2);
        QVERIFY2(restore.err.contains("Não foi possível ler a cópia"), qPrintable(restore.err));
        return;
    }
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    const QString copy = backup.out.trimmed();
    QCOMPARE(QFileInfo(copy).absolutePath(), folder);
    Backup::check(copy);

    Query(*t.db, "INSERT INTO tbRecibos (Cod) VALUES ('000002')").exec();
    const QString text = t.dir.filePath("recibos.csv");
    QFile csv(text);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Cod;Total\n000001;10.00\n");
    csv.close();
    const Result refused = cli({"restore", "--database", t.path, "--from", text});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("não é uma cópia"), qPrintable(refused.err));
    QCOMPARE(Query(*t.db, "SELECT COUNT(*) FROM tbRecibos").scalar().toInt(), 2);

    const Result restored = cli({"restore", "--database", t.path, "--from", copy});
    QVERIFY2(restored.status == 0, qPrintable(restored.err));
    QCOMPARE(Query(*t.db, "SELECT COUNT(*) FROM tbRecibos").scalar().toInt(), 1); // seen by this open connection too
    const QString aside = restored.out.section("Banco de dados anterior guardado em ", 1).section(u'\n', 0, 0).trimmed();
    QVERIFY2(aside.contains("antes-da-restauracao"), qPrintable(restored.out));
    QCOMPARE(Query(Database::openExisting(aside), "SELECT COUNT(*) FROM tbRecibos").scalar().toInt(), 2);
    QVERIFY2(restored.out.contains("A cópia não tem 1 recibo(s) que o banco anterior tinha: 000002."), qPrintable(restored.out));
    QCOMPARE(Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000002")); // never issued again
}

void TstCli::incomeStatement_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // after the header
    // The receipts keep no beneficiary or source (a database the start-up
    // check has not seen): each counts under its supplier's CPF and its
    // department, which has no CNPJ, as registered now; an empty BaseIR as
    // 100 %. Receipts of a department or supplier no longer registered still
    // count, under an empty name.
    const QString work = QStringLiteral("Rendimentos do trabalho sem vínculo empregatício");
    QTest::newRow("the whole year") << QStringList{"--ano", "2026"}
                                    << QStringList{";;12345678909;ANA LIMA;" + work + ";5.00;5.00;0.00;0.00;0.00",
                                                   ";EDUCACAO;12345678909;ANA LIMA;" + work + ";0.10;0.10;0.01;0.00;0.00",
                                                   ";EDUCACAO;98765432100;BRUNO REIS;" + work + ";99.99;99.99;0.00;1.01;0.00",
                                                   ";EDUCACAO;11144477735;CARLOS DIAS;" + work + ";300.20;300.20;0.00;0.00;0.00",
                                                   ";SAUDE;;;" + work + ";7.00;7.00;0.00;0.00;0.00",
                                                   ";SAUDE;12345678909;ANA LIMA;" + work + ";1000.00;1000.00;110.00;0.00;0.00",
                                                   ";SAUDE;98765432100;BRUNO REIS;" + work + ";2500.10;2500.10;0.00;12.34;0.00",
                                                   "TOTAL;;;;;3912.39;3912.39;110.01;13.35;0.00"};
    QTest::newRow("one department and supplier, codes unpadded")
        << QStringList{"--ano", "2026", "--secretaria", "3", "--fornecedor", "1"}
        << QStringList{";EDUCACAO;12345678909;ANA LIMA;" + work + ";0.10;0.10;0.01;0.00;0.00",
                       "TOTAL;;;;;0.10;0.10;0.01;0.00;0.00"};
    QTest::newRow("a year without receipts") << QStringList{"--ano", "2025"} << QStringList{"TOTAL;;;;;0.00;0.00;0.00;0.00;0.00"};
}

void TstCli::incomeStatement()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    TempDatabase t;
    seedReceipts(*t.db);
    const QString csv = t.dir.filePath("c.csv");
    const QString pdf = t.dir.filePath("c.pdf");
    const Result r = cli(QStringList{"report", "comprovante", "--database", t.path, "--csv", csv, "--pdf", pdf} + args);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList got = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(got.takeFirst(), QStringLiteral("cnpj;fonte;cpf;nome;natureza;bruto;tributavel;inss;irrf;sest_senat"));
    QCOMPARE(got, lines);
    // One page per statement (here one nature each).
    QCOMPARE(pdfText(pdf).count(QStringLiteral("Ano-calendário de ") + args[1]), lines.size() - 1);
}

// Statements are laid out and written one by one: four times the statements,
// the same peak (the long notes of every statement, each its own text, were
// kept by the text measure before).
void TstCli::incomeStatementsAreWrittenInFlatMemory()
{
    if (underAddressSanitizer())
        QSKIP("peak memory under AddressSanitizer");
    TempDatabase t;
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000002', 'SAUDE', '11222333000181')");
    {
        Transaction tx(*t.db);
        Query supplier(*t.db, "INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES (:c, :n, :cpf, '0')");
        Query receipt(*t.db, "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, "
                             "Liquido, BaseIR, Imprimir) VALUES (:c, :f, '000002', :d, :t, :v, :inss, 0, :irrf, :v, 100, 0)");
        for (int i = 1; i <= 4000; ++i) {
            const QString code = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            supplier.bind("c", code)
                .bind("n", QStringLiteral("FORNECEDOR %1").arg(code))
                .bind("cpf", QStringLiteral("%1").arg(10000000000LL + i))
                .exec();
            // The first 1,000 receipts in March, the rest in April: a month, then four.
            receipt.bind("c", code)
                .bind("f", code)
                .bind("d", QDate(2026, i <= 1000 ? 3 : 4, 5))
                .bind("t", i % 3 ? ReceiptKind::Servicos : ReceiptKind::AluguelDeImoveis)
                .bind("v", 1000 + i / 100.0)
                .bind("inss", 110 + i / 1000.0)
                .bind("irrf", 15 + i / 1000.0)
                .exec();
        }
        tx.commit();
    }
    // The smaller run: the same database with the April receipts moved to
    // the next year.
    const QString pdf = t.dir.filePath("c.pdf");
    const auto pages = [&] {
        QProcess info;
        info.start("pdfinfo", {pdf});
        info.waitForFinished(60000);
        const QRegularExpression count(QStringLiteral("Pages:\\s+(\\d+)"));
        return count.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
    };
    int status = -1;
    const long large = peakKb({"report", "comprovante", "--database", t.path, "--ano", "2026", "--pdf", pdf}, &status);
    QCOMPARE(status, 0);
    QCOMPARE(pages(), 4000); // one a statement
    t.db->exec("UPDATE tbRecibos SET Data = '2027-04-05' WHERE Data = '2026-04-05'");
    const long small = peakKb({"report", "comprovante", "--database", t.path, "--ano", "2026", "--pdf", pdf}, &status);
    QCOMPARE(status, 0);
    QCOMPARE(pages(), 1000);
    QVERIFY(small > 0 && large > 0);
    QVERIFY2(large - small < 4096, qPrintable(QStringLiteral("%1 kB against %2 kB").arg(large).arg(small)));
}

// The transport report end to end: in the PDF each supplier, by name, is
// followed by its own subtotals; the CSV's last line holds the grand totals.
// Both are checked against sums computed here from the receipts.
void TstCli::transportReportTotalsEqualTheReceipts()
{
    TempDatabase t;
    seedReceipts(*t.db);
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido) VALUES "
               "('000010', '000001', '000002', '2026-03-05', 'TRANSPORTES', 1234.56, 135.80, 0, 18.52, 1080.24),"
               "('000011', '000001', '000002', '2026-03-20', 'TRANSPORTES', 800.00, 88.00, 0, 0, 712.00),"
               "('000012', '000003', '000003', '2026-03-31', 'TRANSPORTES', 4321.09, 475.32, 0, 95.11, 3750.66),"
               "('000013', '000002', '000002', '2026-03-02', 'TRANSPORTES', 10.01, 1.10, 0, 0.15, 8.76),"
               "('000014', '000003', '000003', '2026-03-31', 'SERVIÇOS', 999.00, 0, 0, 9.99, 989.01)");
    const QString pdf = t.dir.filePath("ir.pdf");
    const QString csv = t.dir.filePath("ir.csv");
    const QStringList period{"--database", t.path, "--de", "01/03/2026", "--ate", "31/03/2026"};
    Result r = cli(QStringList{"report", "ir-transportes"} + period + QStringList{"--pdf", pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    r = cli(QStringList{"report", "ir-transportes"} + period + QStringList{"--csv", csv});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    auto shown = [&](qint64 cents) {
        return MoneyFormat::currency(Money::fromCents(cents), brazil).replace(QChar::Nbsp, u' ');
    };
    const QString sums = "sum(CAST(round(R.Total * 100) AS INTEGER)), sum(CAST(round(R.Inss * 100) AS INTEGER)), "
                         "sum(CAST(round(R.Irrf * 100) AS INTEGER)) FROM tbRecibos R JOIN tbForn F ON F.CODIGO = R.Forn "
                         "WHERE R.Tipo = 'TRANSPORTES' AND R.Data BETWEEN '2026-03-01' AND '2026-03-31'";
    const QString text = pdfText(pdf);
    Query bySupplier(*t.db, "SELECT F.NOME, " + sums + " GROUP BY F.NOME ORDER BY F.NOME");
    bySupplier.exec();
    QStringList names;
    QList<QStringList> subtotals;
    while (bySupplier.next()) {
        names << bySupplier.value(0).toString();
        subtotals << QStringList{shown(bySupplier.value(1).toLongLong()), shown(bySupplier.value(2).toLongLong()),
                                 shown(bySupplier.value(3).toLongLong())};
    }
    QCOMPARE(names, (QStringList{"ANA LIMA", "BRUNO REIS", "CARLOS DIAS"}));
    qsizetype at = 0;
    for (int i = 0; i < names.size(); ++i) {
        at = text.indexOf(names[i], at);
        QVERIFY2(at >= 0, qPrintable(names[i] + " not in:\n" + text));
        const qsizetype next = i + 1 < names.size() ? text.indexOf(names[i + 1], at) : text.size();
        for (const QString &subtotal : subtotals[i]) {
            at = text.indexOf(subtotal, at);
            QVERIFY2(at >= 0 && at < next, qPrintable(names[i] + ": " + subtotal + " not in its block:\n" + text));
        }
    }

    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    Query all(*t.db, "SELECT count(*), " + sums);
    all.exec();
    QVERIFY(all.next());
    QCOMPARE(lines.size() - 2 - names.size(), all.value(0).toInt()); // a subtotal line per supplier
    QStringList csvNames; // each supplier's lines together, by name, closed by its subtotals
    QList<QStringList> csvSubtotals;
    for (int i = 1; i < lines.size() - 1; ++i) {
        const QStringList fields = lines[i].split(';');
        if (fields[1] == "SUBTOTAL") {
            csvNames << fields[0];
            csvSubtotals << QStringList{shown(qRound64(fields[2].toDouble() * 100)),
                                        shown(qRound64(fields[3].toDouble() * 100)),
                                        shown(qRound64(fields[4].toDouble() * 100))};
        }
    }
    QCOMPARE(csvNames, names);
    QCOMPARE(csvSubtotals, subtotals);
    QCOMPARE(lines.last(), QStringLiteral("TOTAL;;%1;%2;%3;")
                               .arg(MoneyFormat::plain(Money::fromCents(all.value(1).toLongLong())),
                                    MoneyFormat::plain(Money::fromCents(all.value(2).toLongLong())),
                                    MoneyFormat::plain(Money::fromCents(all.value(3).toLongLong()))));
}

void TstCli::checkLayoutUsesTheProgramsStatements_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("change"); // "from=>to" applied to the file from Relatrios; empty: as it is
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Every layout the program ships, as it is.
    const QStringList shipped = QDir(sourceDir() + "/Relatrios").entryList({"*.rav"}, QDir::Files);
    QCOMPARE(shipped.size(), 7);
    for (const QString &file : shipped)
        QTest::newRow(qPrintable(file)) << file << QString() << 0 << "conferidas com as de " + file;
    QTest::newRow("a statement's column the statement lacks")
        << "ComprovanteRendimentos.rav" << R"x(column="Fonte"=>column="FonteX")x" << 2
        << "a visão de dados \"rvComprovante\" não tem a coluna \"FonteX\"";
    QTest::newRow("a transport report's sum of a column it lacks")
        << "RelIRTransportes.rav" << R"x(value="sum(Inss)"=>value="sum(Iss)")x" << 2
        << "a visão de dados \"rvConectIRTransp\" não tem a coluna \"Iss\"";
    QTest::newRow("a column the statement lacks")
        << "RelServicos.rav" << R"(column="NOME"=>column="NOMES")" << 2
        << "a visão de dados \"rvConectServ\" não tem a coluna \"NOMES\"";
    QTest::newRow("a sum of a column the statement lacks")
        << "RelImpostos.rav" << R"x(value="sum(Irrf)"=>value="sum(IRF)")x" << 2
        << "a visão de dados \"rvConectImpostos\" não tem a coluna \"IRF\"";
    QTest::newRow("a column of another report's statement")
        << "RelImpForn.rav" << R"(column="Tipo"=>column="Programa")" << 2
        << "a visão de dados \"rvConectForn\" não tem a coluna \"Programa\"";
    QTest::newRow("a view the window does not hand over")
        << "RelImpostos.rav" << "rvTempImpostos.=>rvTemp." << 2 << "a visão de dados \"rvTemp\" não foi fornecida";
}

void TstCli::checkLayoutUsesTheProgramsStatements()
{
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QString, message);
    QVERIFY2(!sourceDir().isEmpty(), NoSourceDir);
    QFile original(sourceDir() + "/Relatrios/" + file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(original.readAll());
    if (!change.isEmpty()) {
        const QString from = change.section("=>", 0, 0);
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, change.section("=>", 1, 1));
    }
    QTemporaryDir dir;
    QFile copy(dir.filePath(file));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(text.toUtf8());
    copy.close();
    const Result r = cli({"check-layout", copy.fileName()});
    QCOMPARE(r.status, status);
    QVERIFY2((status == 0 ? r.out : r.err).contains(message), qPrintable(r.out + r.err));
    if (status != 0)
        QVERIFY2(r.err.contains(QRegularExpression("linha \\d+: ")), qPrintable(r.err));
}

void TstCli::backupRefusesAMissingFolderAndKeepsTheNewest()
{
    if (onServer())
        QSKIP("copies of a database file; a server is copied with pg_dump");
    TempDatabase t;
    const QString share = t.dir.filePath("mnt/copias"); // not mounted today
    const Result refused = cli({"backup", "--database", t.path, "--to", share});
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains("--criar-pasta"), qPrintable(refused.err));
    QVERIFY(!QFileInfo::exists(t.dir.filePath("mnt"))); // no stand-in folder on this disk

    const QString folder = t.dir.filePath("copias");
    QVERIFY(QDir().mkpath(folder));
    // Copies made earlier, a copy of the day and another database's copy.
    const QStringList older{"BDRecibos-2026-01-05-190000.sqlite", "BDRecibos-2026-01-06-190000.sqlite",
                            "BDRecibos-2026-01-06-190000-2.sqlite", "BDRecibos-2026-01-07-190000.sqlite"};
    for (const QString &name : older + QStringList{"BDRecibos-2026-01-07.sqlite", "Outro-2026-01-01-190000.sqlite"}) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(cli({"backup", "--database", t.path, "--to", folder, "--manter", "0"}).status, 2);
    const Result kept = cli({"backup", "--database", t.path, "--to", folder, "--manter", "3"});
    QVERIFY2(kept.status == 0, qPrintable(kept.err));
    const QString made = kept.out.section(u'\n', 0, 0);
    QVERIFY(QFileInfo::exists(made));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"BDRecibos-2026-01-06-190000-2.sqlite", "BDRecibos-2026-01-07-190000.sqlite",
                          "BDRecibos-2026-01-07.sqlite", QFileInfo(made).fileName(), "Outro-2026-01-01-190000.sqlite"}));
    QVERIFY2(kept.out.contains("Cópia antiga apagada: BDRecibos-2026-01-05-190000.sqlite"), qPrintable(kept.out));

    const Result created = cli({"backup", "--database", t.path, "--to", share, "--criar-pasta"});
    QVERIFY2(created.status == 0, qPrintable(created.err));
    QCOMPARE(QFileInfo(created.out.trimmed()).absolutePath(), share);
}

void TstCli::auditTrailAsCsv()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;100,00;05/03/2026;X\n2;200,00;05/03/2026;X\n");
    QCOMPARE(cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch}).status, 0);
    const QString csv = t.dir.filePath("auditoria.csv");
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    const Result r = cli({"auditoria", "--database", t.path, "--de", today, "--ate", today, "--acao", "Recibo emitido",
                          "--csv", csv});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, "2 linha(s) gravadas em " + csv + "\n");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[1].contains(";Recibo emitido;tbRecibos;000001;\"Forn=000001; Secretaria=000002; Serv=000001;"),
             qPrintable(lines[1]));
    if (const QString user = qEnvironmentVariable("USER"); !user.isEmpty()) // the command line works as the system's user
        QVERIFY2(lines[1].contains(";" + user + ";"), qPrintable(lines[1]));
    QCOMPARE(QFile::permissions(csv) & 0x0077, QFileDevice::Permissions()); // names and CPFs: the owner's only
    const QString yesterday = QDate::currentDate().addDays(-1).toString("dd/MM/yyyy");
    const Result none = cli({"auditoria", "--database", t.path, "--ate", yesterday, "--csv", csv});
    QCOMPARE(none.out.section(u' ', 0, 0), QStringLiteral("0"));
    QCOMPARE(cli({"auditoria", "--database", t.path, "--de", "32/01/2026", "--csv", csv}).status, 2);
}

void TstCli::aFailedImportLeavesNoNewTarget()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("antigos")); // the old tables are missing: the import fails
    const QString target = onServer() ? newServerDatabase() : dir.filePath("novo.sqlite");
    const Result r = cli({"import", "--from", dir.filePath("antigos"), "--database", target});
    QCOMPARE(r.status, 1);
    // Every missing table named at once.
    QVERIFY2(r.err.contains("tbForn.DB, tbSec.DB, tbServicos.DB, tbRecibos.DB, tbCod.DB, tbIR.db e tbuser.db não foram "
                            "encontrados"),
             qPrintable(r.err));
    if (onServer()) {
        // Nothing left, so the office can still copy its file there.
        QVERIFY(!Database::connect(target).hasTables());
        QCOMPARE(Query(Database::connect(target), Dialect::objectCountStatement()).scalar().toInt(), 0);
        dropServerDatabase(target);
    } else {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // A target that was there before stays as it was.
    TempDatabase t;
    QCOMPARE(cli({"import", "--from", dir.filePath("antigos"), "--database", t.path}).status, 1);
    QVERIFY(t.reopen().hasTables());
}

// A server's copy through the command line: a dump only its owner reads,
// restored in one transaction with every counter kept past the codes the
// replaced database had issued (receipts and batch fingerprints), its
// batches and trail carried over; a restore done by hand that left the
// counter behind is caught and set right.
void TstCli::serverDumpRestoredKeepsEveryCodeIssued()
{
    if (!onServer())
        QSKIP("needs the test server");
    TempDatabase t;
    const Database &db = *t.db;
    seedGeneration(db);
    ReceiptGenerator issuer(db);
    for (int day = 2; day <= 6; ++day)
        issuer.store(entryFor("000001", 10000 * day, QDate(2026, 3, day)));
    QTemporaryDir dir;
    const Result backup = cli({"backup", "--database", t.path, "--to", dir.path()});
    QVERIFY2(backup.status == 0, qPrintable(backup.err));
    const QString dump = backup.out.trimmed();
    QVERIFY2(dump.endsWith(".dump") && QFile::exists(dump), qPrintable(backup.out));
    QCOMPARE(QFile::permissions(dump) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFileDevice::Permissions());

    // After the copy: receipt 000006 and a batch that named 000007.
    issuer.store(entryFor("000001", 70000, QDate(2026, 3, 9)));
    db.exec("INSERT INTO tbLotes (Impressao, Secretaria, Tipo, Quando, Usuario, Recibos) "
            "VALUES ('abc', '000001', 'SERVIÇOS', '2026-03-09 10:00:00', 'ANA', '000006,000007')");
    const int lines = Query(db, "SELECT count(*) FROM tbAuditoria").scalar().toInt();

    const Result restored = cli({"restore", "--database", t.path, "--from", dump});
    QVERIFY2(restored.status == 0, qPrintable(restored.err + restored.out));
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 5); // the copy's
    QCOMPARE(Query(db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000007"));
    QCOMPARE(Query(db, "SELECT count(*) FROM tbLotes WHERE Impressao = 'abc'").scalar().toInt(), 1);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria").scalar().toInt(), lines + 1); // nothing taken back
    QCOMPARE(issuer.store(entryFor("000001", 1000, QDate(2026, 3, 10))).code, QStringLiteral("000008"));

    // Not a dump: refused, nothing changed.
    QFile text(dir.filePath("nao.dump"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("SELECT 1;\n");
    text.close();
    const Result refused = cli({"restore", "--database", t.path, "--from", text.fileName()});
    QCOMPARE(refused.status, 2);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 6);

    // By hand, the counters' table alone from the older copy: caught.
    QProcess hand;
    hand.start("pg_restore", {"--clean", "--if-exists", "--no-owner", "--table=tbcod", "--dbname=" + t.path, dump});
    QVERIFY(hand.waitForFinished(60000));
    QCOMPARE(hand.exitCode(), 0);
    QCOMPARE(Query(db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000005"));
    QVERIFY(ServerRestore::countersBehind(db).startsWith("O contador de recibos está em 000005, mas o recibo 000008"));
    const Result raised = cli({"restore", "--database", t.path, "--acertar-contadores"});
    QVERIFY2(raised.status == 0, qPrintable(raised.err));
    QCOMPARE(Query(db, "SELECT Rec FROM tbCod").scalar().toString(), QStringLiteral("000008"));
    QCOMPARE(ServerRestore::countersBehind(db), QString());
}

void TstCli::initOnAServer()
{
    if (!onServer())
        QSKIP("needs the test server");
    const QString address = newServerDatabase();
    const Result first = cli({"init", "--database", address});
    QVERIFY2(first.status == 0, qPrintable(first.err));
    {
        const Database db = Database::openExisting(address);
        QCOMPARE(upgradeStructure(db), QString()); // the structure check holds on the server
        QCOMPARE(Query(db, "SELECT count(*) FROM tbIR").scalar().toInt(), 20); // the brackets of the law's four rule sets
        QCOMPARE(Query(db, "SELECT Inss FROM tbCod").scalar().toDouble(), 932.31);
        db.exec("UPDATE tbCod SET Forn = '000123'");
    }
    const Result again = cli({"init", "--database", address});
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.contains("já contém"), qPrintable(again.err));
    const Result withPassword = cli({"init", "--database", QString(address).replace("postgres@", "postgres:segredo@")});
    QCOMPARE(withPassword.status, 2);
    QVERIFY2(withPassword.err.contains(".pgpass"), qPrintable(withPassword.err));
    {
        const Database db = Database::openExisting(address);
        QCOMPARE(Query(db, "SELECT Forn FROM tbCod").scalar().toString(), QStringLiteral("000123"));
    }
    dropServerDatabase(address);
}

namespace {
// Every row of a table in rowid order, each field as text; amounts in cents.
QStringList rowsOf(const Database &db, const QString &table)
{
    const auto columns = TableNames::columns(db, table);
    QStringList names;
    for (const auto &c : columns)
        names << c.name;
    Query q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(u','), table));
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            row << (v.isNull() ? QStringLiteral("<null>")
                    : columns[i].type == "REAL" ? QString::number(v.toDouble(), 'f', 6)
                                                : v.toString());
        }
        out << row.join(u'|');
    }
    return out;
}

// An office's file with the receipts of seedReceipts.
QString officeFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("escritorio.sqlite");
    seedReceipts(Database::create(path));
    return path;
}
} // namespace

void TstCli::copyMovesEverythingToAServer()
{
    if (!onServer())
        QSKIP("needs the test server");
    QTemporaryDir dir;
    const QString file = officeFile(dir);
    {
        const Database db = Database::openExisting(file);
        db.exec("UPDATE tbRecibos SET Imprimir = 0 WHERE Cod IN ('000002', '000005')");
        db.exec("UPDATE tbRecibos SET Liquido = 0.1 + 0.2 WHERE Cod = '000003'"); // binary arithmetic's 0.30000000000000004
        db.exec("UPDATE tbCod SET Rec = '000007', Forn = '000003', Sec = '000003'");
        db.exec("INSERT INTO tbuser (Nome, Senha) VALUES ('MARIA', 'pbkdf2-sha256$1$c2FsdA$aGFzaA')");
        db.exec("INSERT INTO tbIR (Cod, Alicota, Piso, Teto, Pdeducao) VALUES ('000099', 27.5, 9999.99, 0, 1000.25)");
    }
    const QString address = newServerDatabase();
    const Result copied = cli({"copy", "--from", file, "--to", address});
    QVERIFY2(copied.status == 0, qPrintable(copied.err));
    QVERIFY2(copied.out.contains("tbRecibos") && copied.out.contains("Conferido"), qPrintable(copied.out));
    QVERIFY2(copied.out.contains("3912.39"), qPrintable(copied.out)); // the receipts' total

    {
        const Database source = Database::openExisting(file);
        const Database server = Database::openExisting(address);
        for (const char *table : {"tbForn", "tbSec", "tbServicos", "tbControles", "tbRecibos", "tbCod", "tbIR", "tbuser",
                                  "tbVigencias", "tbFontes"}) {
            // Amounts compared to the micro-real: 0.1 + 0.2 arrives as 0.30.
            QCOMPARE(rowsOf(server, table), rowsOf(source, table));
        }
        // The office goes on where it stopped: the next codes, and a new user.
        QCOMPARE(nextCode(server, "Rec"), QStringLiteral("000008"));
        server.exec("INSERT INTO tbuser (Nome, Senha) VALUES ('JOSE', 'x')");
        QCOMPARE(Query(server, "SELECT Cod FROM tbuser WHERE Nome = 'JOSE'").scalar().toInt(), 3);
        QCOMPARE(Query(server, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 0").scalar().toInt(), 2);
    }
    // A second copy onto the same database is refused and changes nothing.
    const Result again = cli({"copy", "--from", file, "--to", address});
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.contains("já contém"), qPrintable(again.err));
    {
        const Database server = Database::openExisting(address);
        QCOMPARE(Query(server, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 7);
    }
    dropServerDatabase(address);
}

void TstCli::copyRefusesWhatItCannotCarry_data()
{
    QTest::addColumn<QString>("damage"); // run on the file before copying
    QTest::addColumn<QString>("to");     // "@" for a new server database
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("a word in an amount") << "UPDATE tbRecibos SET Total = 'mil' WHERE Cod = '000002'" << "@" << 1
                                         << "tbRecibos (linha 2) tem em Total o valor \"mil\"";
    QTest::newRow("a file as the target") << "" << "outro.sqlite" << 2 << "postgresql://";
    QTest::newRow("nan in an amount") << "UPDATE tbRecibos SET Total = 'nan' WHERE Cod = '000002'" << "@" << 1
                                      << "tbRecibos (linha 2) tem em Total o valor \"nan\", que não é um número finito";
    QTest::newRow("an infinite amount") << "UPDATE tbRecibos SET Inss = 9e999 WHERE Cod = '000003'" << "@" << 1
                                        << "tbRecibos (linha 3) tem em Inss o valor \"inf\"";
    QTest::newRow("a database holding another program's table") << "" << "@outra" << 2 << "não está vazio";
}

void TstCli::copyRefusesWhatItCannotCarry()
{
    QFETCH(QString, damage);
    QFETCH(QString, to);
    QFETCH(int, status);
    QFETCH(QString, said);
    if (!onServer())
        QSKIP("needs the test server");
    QTemporaryDir dir;
    const QString file = officeFile(dir);
    if (!damage.isEmpty())
        Database::openExisting(file).exec(damage);
    const QString address = to.startsWith("@") ? newServerDatabase() : dir.filePath(to);
    if (to == "@outra")
        Database::connect(address).exec("CREATE TABLE outra (x INTEGER)");
    const Result r = cli({"copy", "--from", file, "--to", address});
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    if (to.startsWith("@")) {
        const Database server = Database::connect(address);
        QVERIFY(!server.hasTables()); // nothing stayed
        dropServerDatabase(address);
    } else {
        QVERIFY(!QFile::exists(address));
    }
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"

void TstCli::anOutputCutShortLeavesNoFile_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<double>("room"); // the part of the whole file that fits
    const QStringList outputs{"issue --pdf", "report --csv", "report --pdf", "resumo-mes --csv", "comprovante --csv",
                              "auditoria --csv", "backup"};
    for (const QString &output : outputs) {
        QTest::addRow("%s, no room", qPrintable(output)) << output << 0.0;
        QTest::addRow("%s, room for half", qPrintable(output)) << output << 0.5;
        QTest::addRow("%s, all but the last byte", qPrintable(output)) << output << -1.0;
    }
}

void TstCli::anOutputCutShortLeavesNoFile()
{
    QFETCH(QString, output);
    QFETCH(double, room);
    TempDatabase t;
    if (output == "backup" && t.db->isServer())
        QSKIP("the server's copies are its own tools'");
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;100,00;05/03/2026;X\n");
    QVERIFY(QDir(t.dir.path()).mkdir("inteiro") && QDir(t.dir.path()).mkdir("cheio"));
    const QString wholeDir = t.dir.filePath("inteiro");
    const QString fullDir = t.dir.filePath("cheio");
    const auto args = [&](const QString &folder) -> QStringList {
        const QString file = QDir(folder).filePath(output.endsWith("pdf") ? "saida.pdf" : "saida.csv");
        if (output == "issue --pdf")
            return {"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch, "--novamente",
                    "--pdf", file};
        if (output.startsWith("report"))
            return {"report", "servicos", "--database", t.path, "--de", "01/03/2026", "--ate", "31/03/2026",
                    output.endsWith("pdf") ? "--pdf" : "--csv", file};
        if (output == "resumo-mes --csv")
            return {"report", "resumo-mes", "--database", t.path, "--mes", "03/2026", "--csv", file};
        if (output == "comprovante --csv")
            return {"report", "comprovante", "--database", t.path, "--ano", "2026", "--csv", file};
        if (output == "auditoria --csv")
            return {"auditoria", "--database", t.path, "--csv", file};
        return {"backup", "--database", t.path, "--to", folder};
    };
    if (output != "issue --pdf") // something to report
        QCOMPARE(cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch}).status, 0);
    // The whole output first, to know its size.
    const Result whole = cli(args(wholeDir));
    QVERIFY2(whole.status == 0, qPrintable(whole.err));
    const QFileInfoList written = QDir(wholeDir).entryInfoList(QDir::Files);
    QCOMPARE(written.size(), 1);
    const qint64 size = written.first().size();
    QVERIFY(size > 1);
    const int receipts = Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt();

    const qint64 free = room < 0 ? size - 1 : qint64(double(size) * room);
    const Result cut = cliOnSmallDisk(args(fullDir), fullDir, free);
    QCOMPARE(cut.status, 2);
    QVERIFY2(cut.err.contains("disco cheio", Qt::CaseInsensitive), qPrintable(cut.err));
    if (output != "backup") // named after its date and time
        QVERIFY2(cut.err.contains(QDir(fullDir).filePath(output.endsWith("pdf") ? "saida.pdf" : "saida.csv")),
                 qPrintable(cut.err));
    QVERIFY2(!cut.out.contains("gravad"), qPrintable(cut.out));
    // Neither the cut file nor its temporary one is left behind.
    QCOMPARE(QDir(fullDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // A batch whose PDF could not be drawn stores nothing.
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), receipts);
}

void TstCli::aKillBeforeThePdfIsNamedLeavesTheReceiptsWaiting()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;100,00;05/03/2026;X\n2;200,00;05/03/2026;X\n");
    QVERIFY(QDir(t.dir.path()).mkdir("saida"));
    const QString pdf = t.dir.filePath("saida/recibos.pdf");
    const QStringList issue{"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch,
                            "--pdf", pdf};
    const Result killed = cliOnSmallDisk(issue, t.dir.filePath("saida"), 1 << 30, true);
    QCOMPARE(killed.status, -2);
    QVERIFY(!QFileInfo::exists(pdf));
    // Stored, and waiting: nothing says they were printed.
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 2);

    // The same batch again: not issued twice, and its receipts printed now.
    const Result again = cli(issue);
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QVERIFY2(again.err.contains("Os recibos 000001 a 000002 aguardavam impressão"), qPrintable(again.err));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("000001") && text.contains("000002"), qPrintable(text));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 2);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);

    // Printed: a third run is refused as a repeated batch.
    const Result third = cli(issue);
    QCOMPARE(third.status, 2);
    QVERIFY2(third.err.contains("--novamente"), qPrintable(third.err));
}

void TstCli::aTamperedTrailIsNamedAndItsGuardMadeAgain_data()
{
    QTest::addColumn<QString>("tampering"); // after the guard is taken away
    QTest::addColumn<QString>("named");     // in what the check says
    QTest::newRow("nothing changed, the guard off") << "" << "a proteção da auditoria foi mexida";
    QTest::newRow("a line rewritten") << "UPDATE tbAuditoria SET Detalhe = 'nada' WHERE Seq = 2"
                                      << "a linha 2 da auditoria";
    QTest::newRow("a line deleted") << "DELETE FROM tbAuditoria WHERE Seq = 2" << "falta a linha 2 da auditoria";
    QTest::newRow("the first two lines deleted") << "DELETE FROM tbAuditoria WHERE Seq IN (1, 2)"
                                                 << "faltam as linhas 1 a 2 da auditoria";
    QTest::newRow("a line renumbered") << "UPDATE tbAuditoria SET Seq = 9 WHERE Seq = 3" << "as linhas 3 a 8";
    QTest::newRow("a line slipped in") << "INSERT INTO tbAuditoria (Quando, Usuario, Acao) VALUES "
                                          "('2026-01-01 10:00:00', 'X', 'Recibo emitido')"
                                       << "fora da cadeia";
}

void TstCli::aTamperedTrailIsNamedAndItsGuardMadeAgain()
{
    QFETCH(QString, tampering);
    QFETCH(QString, named);
    TempDatabase t;
    seedGeneration(*t.db);
    for (const char *body : {"1;100,00;05/03/2026;X\n2;200,00;05/03/2026;X\n", "1;300,00;06/03/2026;X\n"}) {
        const Result issued = cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv",
                                   writeBatch(t.dir, body, QString::number(qHash(QByteArray(body))) + ".csv")});
        QVERIFY2(issued.status == 0, qPrintable(issued.err));
    }
    const QStringList verify{"auditoria", "--database", t.path, "--verificar"};
    Result r = cli(verify);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const int written = Query(*t.db, "SELECT count(*) FROM tbAuditoria").scalar().toInt();
    QVERIFY(written >= 3);
    QVERIFY2(r.out.startsWith(QStringLiteral("Auditoria conferida: %1 linha(s) encadeada(s)").arg(written)),
             qPrintable(r.out));
    // The export carries each line's number and hash.
    const QString csv = t.dir.filePath("trilha.csv");
    QCOMPARE(cli({"auditoria", "--database", t.path, "--csv", csv}).status, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines[0].endsWith(";sequencia;hash"), qPrintable(lines[0]));
    QVERIFY2(QRegularExpression(";1;[0-9a-f]{64}$").match(lines[1]).hasMatch(), qPrintable(lines[1]));

    // What the office's own rights allow: the guard dropped or switched off.
    if (t.db->isServer())
        t.db->exec("ALTER TABLE tbauditoria DISABLE TRIGGER ALL");
    else
        for (const char *guard : {"DROP TRIGGER tbAuditoria_sem_alteracao", "DROP TRIGGER tbAuditoria_sem_exclusao"})
            t.db->exec(guard);
    if (!tampering.isEmpty())
        t.db->exec(tampering);
    r = cli(verify);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(named), qPrintable(r.err));

    // The next open for writing makes the guard again, and says so.
    QVERIFY(!t.db->auditGuardProblems().isEmpty());
    QCOMPARE(upgradeStructure(*t.db), QString());
    QCOMPARE(t.db->auditGuardProblems(), QStringList());
    const QString said = Query(*t.db, "SELECT Detalhe FROM tbAuditoria WHERE Acao = 'Proteção da auditoria refeita'")
                             .scalar()
                             .toString();
    QVERIFY2(said.contains(t.db->isServer() ? "desativado" : "ausente"), qPrintable(said));
    QVERIFY_THROWS_EXCEPTION(DbError, t.db->exec("UPDATE tbAuditoria SET Detalhe = 'x'"));
    if (tampering.isEmpty()) // nothing was changed: whole again, the repair's line chained too
        QCOMPARE(cli(verify).status, 0);
}

void TstCli::waitingReceiptsPerClerkAndKind()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QString batch = writeBatch(t.dir, "1;100,00;05/03/2026;X\n2;200,00;05/03/2026;X\n");
    QCOMPARE(cli({"issue", "--database", t.path, "--kind", "SERVIÇOS", "--department", "2", "--csv", batch}).status, 0);
    const QStringList waiting{"a-imprimir", "--database", t.path, "--kind", "SERVIÇOS"};
    Result r = cli(waiting);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(u'\n'), 2);
    QVERIFY2(r.out.startsWith("000001;05/03/2026;"), qPrintable(r.out));
    QCOMPARE(cli({"a-imprimir", "--database", t.path, "--kind", "TRANSPORTES"}).out, QString());
    QCOMPARE(cli(waiting + QStringList{"--usuario", "OUTRA"}).out, QString());

    // Printed from the list: a code not on it is refused, the rest marked once the PDF is whole.
    const QString pdf = t.dir.filePath("espera.pdf");
    r = cli(waiting + QStringList{"--pdf", pdf, "--recibos", "2,999"});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("000999"), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(pdf));
    r = cli(waiting + QStringList{"--pdf", pdf, "--recibos", "2"});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(pdfText(pdf).contains("000002"));
    QCOMPARE(Query(*t.db, "SELECT Cod FROM tbRecibos WHERE Imprimir = 1").scalar().toString(), QStringLiteral("000001"));
}
