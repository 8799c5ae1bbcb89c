#include "legacyfixture.h"

#include "data/passwordhash.h"
#include "data/query.h"
#include "data/structurecheck.h"
#include "import/legacyimport.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <limits>

class TstLegacyImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void importsEveryTableOfTheInstallation();
    void passwordsComeOverOnlyHashed();
    void supplierTableWithoutPisLeavesItEmpty();
    void headerCodePageDecidesTheText();
    void missingClassificationsKeepTheInitialOnes();
    void countersBehindTheirCodesAreRaised();
    void impossibleAmountsAreRefusedByName_data();
    void impossibleAmountsAreRefusedByName();
    void controlCharactersInMemosAreReplacedAndCounted();
    void damagedFileStoresNothing_data();
    void damagedFileStoresNothing();
    void refusesATargetThatHoldsData_data();
    void refusesATargetThatHoldsData();
    void receiptAfterImportContinuesNumberingAndSeesTheMonth();
    void commandLineImportsAndRefuses();

private:
    // The sample installation in a folder of its own.
    struct Installation
    {
        QTemporaryDir dir;
        QString path() const { return dir.path(); }
        QString file(const QString &name) const { return dir.filePath(name); }
    };
    static std::unique_ptr<Installation> installation(const LegacyFixture::Options &options = {});
    static QVariant field(const Database &db, const QString &sql) { return Query(db, sql).scalar(); }
    static int count(const Database &db, const QString &table)
    {
        return Query(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).scalar().toInt();
    }
    static const LegacyImport::TableCount *tableCount(const LegacyImport::Summary &s, const QString &table)
    {
        for (const auto &t : s.tables) {
            if (t.table == table)
                return &t;
        }
        return nullptr;
    }
};

std::unique_ptr<TstLegacyImport::Installation> TstLegacyImport::installation(const LegacyFixture::Options &options)
{
    auto folder = std::make_unique<Installation>();
    QString error;
    if (!LegacyFixture::write(folder->path(), options, &error))
        qFatal("fixture: %s", qPrintable(error));
    return folder;
}

void TstLegacyImport::importsEveryTableOfTheInstallation()
{
    const auto old = installation();
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    const Database &db = *t.db;

    // Rows read, imported and skipped, with each skipped row named.
    const auto *suppliers = tableCount(s, "tbForn");
    const auto *receipts = tableCount(s, "tbRecibos");
    QVERIFY(suppliers && receipts);
    QCOMPARE(suppliers->file, LegacyFixture::Files::Suppliers);
    QCOMPARE((QList<int>{suppliers->read, suppliers->imported, suppliers->skipped}), (QList<int>{3, 2, 1}));
    QCOMPARE((QList<int>{receipts->read, receipts->imported, receipts->skipped}), (QList<int>{4, 3, 1}));
    QCOMPARE(s.tables.size(), 8);
    QCOMPARE(s.skipped.size(), 2);
    QCOMPARE(s.skipped[0].file, LegacyFixture::Files::Suppliers);
    QCOMPARE(s.skipped[0].row, 3);
    QCOMPARE(s.skipped[0].reason, QStringLiteral("código vazio"));
    QCOMPARE(s.skipped[1].file, LegacyFixture::Files::Receipts);
    QCOMPARE(s.skipped[1].row, 4);
    QCOMPARE(s.skipped[1].reason, QStringLiteral("valor vazio (Total)"));
    QVERIFY2(s.notes.isEmpty(), qPrintable(s.notes.join('\n')));

    // Text in Windows-1252 with accents, dates, memos in the record, in a
    // shared block and in a block of their own.
    QCOMPARE(field(db, "SELECT NOME FROM tbForn WHERE CODIGO = '000001'").toString(), QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    QCOMPARE(field(db, "SELECT Data FROM tbForn WHERE CODIGO = '000001'").toString(), QStringLiteral("2010-05-03"));
    QCOMPARE(field(db, "SELECT PIS FROM tbForn WHERE CODIGO = '000001'").toString(), QStringLiteral("1.234.567.890-1"));
    QVERIFY(field(db, "SELECT ENDERECO FROM tbForn WHERE CODIGO = '000002'").isNull());
    QCOMPARE(field(db, "SELECT TituloOrd FROM tbSec WHERE COD = '000003'").toString(),
             QStringLiteral("SECRETÁRIO MUNICIPAL DE SAÚDE"));
    QCOMPARE(field(db, "SELECT Historico FROM tbServicos WHERE Doc = '000001'").toString(), LegacyFixture::longServiceText());
    QCOMPARE(field(db, "SELECT Historico FROM tbServicos WHERE Doc = '000002'").toString(), QStringLiteral("FRETE DE MUDANÇA"));
    QCOMPARE(field(db, "SELECT Hist FROM tbRecibos WHERE Cod = '000001'").toString(), LegacyFixture::longReceiptText());
    QCOMPARE(field(db, "SELECT Hist FROM tbRecibos WHERE Cod = '000002'").toString(), LegacyFixture::longServiceText());
    QCOMPARE(field(db, "SELECT Tipo FROM tbRecibos WHERE Cod = '000002'").toString(), ReceiptKind::Servicos);
    QCOMPARE(field(db, "SELECT Data FROM tbRecibos WHERE Cod = '000002'").toString(), QStringLiteral("2026-03-20"));

    // Booleans: each receipt keeps its printed flag; an empty one was never
    // going to be printed again.
    Query flags(db, "SELECT Cod, Imprimir FROM tbRecibos ORDER BY Cod");
    flags.exec();
    QStringList printed;
    while (flags.next())
        printed << flags.value(0).toString() + '=' + flags.value(1).toString();
    QCOMPARE(printed, (QStringList{"000001=0", "000002=1", "000003=0"}));
    QCOMPARE(field(db, "SELECT Ja FROM tbServicos WHERE Doc = '000001'").toInt(), 0);
    QVERIFY(field(db, "SELECT Ja FROM tbServicos WHERE Doc = '000002'").isNull());

    // Money and floats.
    QCOMPARE(field(db, "SELECT Liquido FROM tbRecibos WHERE Cod = '000002'").toDouble(), 1365.45);
    QCOMPARE(field(db, "SELECT Alicota FROM tbIR WHERE Cod = '000002'").toDouble(), 15.0);
    QCOMPARE(field(db, "SELECT Teto FROM tbIR WHERE Cod = '000001'").toDouble(), 2000.0);
    QCOMPARE(field(db, "SELECT Inss FROM tbServicos WHERE Doc = '000001'").toDouble(), 20.0);

    // The old tables replace the initial contents; counters stay as they stood.
    // The old brackets are the rule set in force before the law's sets, which
    // keep their own.
    QCOMPARE(field(db, "SELECT COUNT(*) FROM tbIR WHERE Vigencia = '1900-01-01'").toInt(), 2);
    QCOMPARE(count(db, "tbIR"), 22);
    QCOMPARE(field(db, "SELECT Inss FROM tbVigencias WHERE Desde = '1900-01-01'").toDouble(), 120.0);
    QCOMPARE(count(db, "tbVigencias"), 5);
    QCOMPARE(count(db, "tbControles"), 2);
    QCOMPARE(field(db, "SELECT DESCRICAO FROM tbControles WHERE COD = '000002'").toString(),
             QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));
    QCOMPARE(count(db, "tbCod"), 1);
    QCOMPARE(field(db, "SELECT Forn || Sec || Rec || Serv FROM tbCod").toString(),
             QStringLiteral("000002000003000004000002"));
    QCOMPARE(field(db, "SELECT tbir FROM tbCod").toString(), QStringLiteral("000022"));
    QCOMPARE(field(db, "SELECT Inss FROM tbCod").toDouble(), 120.0);
    QCOMPARE(field(db, "SELECT Dep FROM tbCod").toDouble(), 189.59);
    for (const TaxRuleColumn &rule : taxRuleColumns())
        QCOMPARE(field(db, QStringLiteral("SELECT %1 FROM tbCod").arg(rule.name)).toDouble(), rule.value2026);

    // The sums of the receipts read and stored.
    QCOMPARE(s.read.total.cents(), 280050);
    QCOMPARE(s.read.inss.cents(), 10002);
    QCOMPARE(s.read.iss.cents(), 14003);
    QCOMPARE(s.read.liquido.cents(), 256045);
    QVERIFY(s.read == s.imported);
    const QString text = LegacyImport::report(s);
    QVERIFY2(text.contains(QRegularExpression(R"(TBRECIBOS\.DB\s+4\s+3\s+1)")), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(R"(Total\s+2800\.50\s+2800\.50)")), qPrintable(text));
    QVERIFY(text.contains("TBFORN.DB, linha 3: código vazio"));
}

void TstLegacyImport::passwordsComeOverOnlyHashed()
{
    const auto old = installation();
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    Query users(*t.db, "SELECT Nome, Senha FROM tbuser ORDER BY Cod");
    users.exec();
    QStringList names;
    QStringList stored;
    while (users.next()) {
        names << users.value(0).toString();
        stored << users.value(1).toString();
    }
    QCOMPARE(names, (QStringList{"ADMIN", "JOAO"}));
    QVERIFY(PasswordHash::matches(stored[0], "segre1"));
    QVERIFY(PasswordHash::matches(stored[1], "abc123"));
    QVERIFY(!PasswordHash::matches(stored[0], InitialAdminPassword));
    QVERIFY(!PasswordHash::needsRehash(stored[1]));
    // Neither in the database files nor in the summary.
    const QString text = LegacyImport::report(s);
    QVERIFY(!text.contains("segre1") && !text.contains("abc123"));
    for (const QString &name : QDir(t.dir.path()).entryList(QDir::Files)) {
        QFile file(t.dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains("segre1") && !bytes.contains("abc123"), qPrintable(name));
    }
}

void TstLegacyImport::supplierTableWithoutPisLeavesItEmpty()
{
    const auto old = installation({.supplierPis = false});
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    QCOMPARE(tableCount(s, "tbForn")->imported, 2);
    QCOMPARE(field(*t.db, "SELECT COUNT(*) FROM tbForn WHERE PIS IS NULL").toInt(), 2);
    QCOMPARE(field(*t.db, "SELECT CPF FROM tbForn WHERE CODIGO = '000001'").toString(), QStringLiteral("12345678909"));
}

void TstLegacyImport::headerCodePageDecidesTheText()
{
    const auto old = installation();
    ParadoxWriter::Table suppliers = LegacyFixture::suppliers(true);
    suppliers.codePage = 850; // a table made under DOS: the same letters are other bytes
    QVERIFY(ParadoxWriter::write(old->path(), suppliers));
    TempDatabase t;
    LegacyImport::run(*t.db, old->path());
    QCOMPARE(field(*t.db, "SELECT NOME FROM tbForn WHERE CODIGO = '000001'").toString(), QStringLiteral("JOSÉ DA CONCEIÇÃO"));
    QCOMPARE(field(*t.db, "SELECT NOME FROM tbForn WHERE CODIGO = '000002'").toString(), QStringLiteral("MARIA ANTÔNIA"));
}

void TstLegacyImport::missingClassificationsKeepTheInitialOnes()
{
    const auto old = installation({.withClassifications = false});
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    QCOMPARE(field(*t.db, "SELECT DESCRICAO FROM tbControles").toString(), QStringLiteral("GERAL"));
    QCOMPARE(s.notes.size(), 1);
    QVERIFY(s.notes[0].startsWith("tbControles.db não existe"));
}

void TstLegacyImport::countersBehindTheirCodesAreRaised()
{
    const auto old = installation();
    ParadoxWriter::Table counters = LegacyFixture::counters();
    counters.rows[0][0] = QVariant();  // Forn empty
    counters.rows[0][2] = "1";         // Rec typed by hand, behind the receipts
    counters.rows[0][3] = "000009";    // Serv ahead: kept
    QVERIFY(ParadoxWriter::write(old->path(), counters));
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    QCOMPARE(field(*t.db, "SELECT Forn || Rec || Serv FROM tbCod").toString(), QStringLiteral("000002000003000009"));
    QCOMPARE(s.notes.size(), 2);
    QVERIFY(s.notes[1].contains("Rec") && s.notes[1].contains("000003"));
}

void TstLegacyImport::damagedFileStoresNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    QTest::newRow("receipts cut short") << "truncate" << LegacyFixture::Files::Receipts;
    QTest::newRow("header overwritten") << "header" << LegacyFixture::Files::Departments;
    QTest::newRow("memo file missing") << "nomemo" << QStringLiteral("TBRECIBOS.MB");
    QTest::newRow("memo file cut short") << "memocut" << QStringLiteral("TBRECIBOS.MB");
    QTest::newRow("memo pointer to a free block") << "memotype" << QStringLiteral("tbServicos.MB");
    QTest::newRow("table missing") << "missing" << LegacyFixture::Files::Brackets;
    QTest::newRow("first of two missing tables named too") << "missing two" << LegacyFixture::Files::Brackets;
}

void TstLegacyImport::damagedFileStoresNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    const auto old = installation();
    auto resize = [&](const QString &name, qint64 size) {
        QFile f(old->file(name));
        QVERIFY(f.resize(size));
    };
    if (damage == "truncate") {
        resize(named, QFileInfo(old->file(named)).size() - 1000);
    } else if (damage == "header") {
        QFile f(old->file(named));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(64, '\x7f'));
    } else if (damage == "nomemo") {
        QVERIFY(QFile::remove(old->file(named)));
    } else if (damage == "memocut") {
        resize(named, 6000);
    } else if (damage == "memotype") {
        // The service's memo lives in the first block after the header; mark
        // that block free.
        QFile f(old->file(named));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(4096);
        f.write("\x04");
    } else if (damage == "missing") {
        QVERIFY(QFile::remove(old->file(named)));
    } else if (damage == "missing two") {
        QVERIFY(QFile::remove(old->file(LegacyFixture::Files::Services)));
        QVERIFY(QFile::remove(old->file(named)));
    }

    TempDatabase t;
    try {
        LegacyImport::run(*t.db, old->path());
        QFAIL("imported a damaged installation");
    } catch (const LegacyImport::TargetNotEmpty &) {
        QFAIL("refused the target instead");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(named), qPrintable(error.message()));
        QVERIFY(error.message().contains("Nada foi importado"));
        if (damage == "missing two")
            QVERIFY2(error.message().contains(LegacyFixture::Files::Services), qPrintable(error.message()));
    }
    // The initial contents, as they were.
    QCOMPARE(count(*t.db, "tbForn") + count(*t.db, "tbSec") + count(*t.db, "tbServicos") + count(*t.db, "tbRecibos"), 0);
    QCOMPARE(field(*t.db, "SELECT Forn || Sec || Rec FROM tbCod").toString(), QStringLiteral("000000000001000000"));
    QCOMPARE(count(*t.db, "tbIR"), 20);
    QCOMPARE(count(*t.db, "tbuser"), 1);
    QCOMPARE(field(*t.db, "SELECT Nome FROM tbuser").toString(), QStringLiteral("ADMIN"));
    QVERIFY(!Transaction::active(*t.db));
}

void TstLegacyImport::refusesATargetThatHoldsData_data()
{
    QTest::addColumn<QString>("seed");
    QTest::newRow("a receipt") << "INSERT INTO tbRecibos (Cod, Total) VALUES ('000001', 10)";
    QTest::newRow("a supplier") << "INSERT INTO tbForn (CODIGO, NOME) VALUES ('000001', 'ANA')";
    QTest::newRow("a department") << "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'OBRAS')";
}

void TstLegacyImport::refusesATargetThatHoldsData()
{
    QFETCH(QString, seed);
    const auto old = installation();
    TempDatabase t;
    t.db->exec(seed);
    QVERIFY_THROWS_EXCEPTION(LegacyImport::TargetNotEmpty, LegacyImport::run(*t.db, old->path()));
    QCOMPARE(count(*t.db, "tbForn") + count(*t.db, "tbSec") + count(*t.db, "tbRecibos"), 1);
    QCOMPARE(count(*t.db, "tbControles"), 1);
    QCOMPARE(field(*t.db, "SELECT Rec FROM tbCod").toString(), QStringLiteral("000000"));
}

void TstLegacyImport::receiptAfterImportContinuesNumberingAndSeesTheMonth()
{
    const auto old = installation();
    TempDatabase t;
    LegacyImport::run(*t.db, old->path());
    // The old installation's parameters for every date.
    t.db->exec("DELETE FROM tbVigencias WHERE Desde > '1900-01-01'");

    // Service 000001: INSS 20 % on 20 % of the amount. The month already holds
    // 40.00 + 60.02 of INSS for this supplier and department, and the ceiling
    // is 120.00: 19.98 are left, against 40.00 for a first receipt.
    BatchEntry e;
    e.Doc = "000001";
    e.Descricao = "JOSÉ DA CONCEIÇÃO";
    e.competencia = "REFERENTE A MARÇO/2026";
    e.setor = "NO SETOR DE OBRAS";
    e.programa = "000002";
    e.payment.beneficiary = "000001";
    e.payment.payingSource = "000003";
    e.payment.amount = Money::fromCents(100000);
    e.payment.date = QDate(2026, 3, 25);
    e.payment.dependants = 1;
    e.payment.rates.inssBase = 20;
    e.payment.rates.inss = 20;
    e.payment.rates.iss = 5;
    e.payment.rates.irBase = 100;
    e.payment.kind = ReceiptKind::Servicos;
    ReceiptGenerator generator(*t.db);
    const StoredReceipt stored = generator.store(e);
    QCOMPARE(stored.code, QStringLiteral("000005"));
    QCOMPARE(stored.amounts.Inss, Money::fromCents(1998));
    QCOMPARE(field(*t.db, "SELECT Rec FROM tbCod").toString(), QStringLiteral("000005"));

    // Another month of the same supplier starts from nothing.
    e.payment.date = QDate(2026, 4, 2);
    QCOMPARE(generator.store(e).amounts.Inss, Money::fromCents(4000));
}

void TstLegacyImport::commandLineImportsAndRefuses()
{
    const auto old = installation();
    QTemporaryDir dir;
    const QString target = dir.filePath("novo.sqlite");
    auto cli = [](const QStringList &args) {
        QProcess p;
        p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + "/zelvarin-cli", args);
        p.waitForFinished(120000);
        return std::make_tuple(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                               QString::fromUtf8(p.readAllStandardError()));
    };
    // A target that does not exist yet is created.
    auto [status, out, err] = cli({"import", "--from", old->path(), "--database", target});
    QVERIFY2(status == 0, qPrintable(err));
    QVERIFY2(out.contains(QRegularExpression(R"(TBRECIBOS\.DB\s+4\s+3\s+1)")), qPrintable(out));
    {
        const Database db = Database::openExisting(target);
        QCOMPARE(count(db, "tbRecibos"), 3);
    }
    // Twice into the same database: refused, nothing added.
    std::tie(status, out, err) = cli({"import", "--from", old->path(), "--database", target});
    QCOMPARE(status, 2);
    QVERIFY2(err.contains("já tem recibos, fornecedores, secretarias, serviços"), qPrintable(err));
    QVERIFY2(err.contains("Para criar um banco novo"), qPrintable(err)); // says how to get one
    // A damaged file names itself.
    QVERIFY(QFile::remove(old->file("TBRECIBOS.MB")));
    const QString other = dir.filePath("outro.sqlite");
    std::tie(status, out, err) = cli({"import", "--from", old->path(), "--database", other});
    QCOMPARE(status, 1);
    QVERIFY2(err.contains("TBRECIBOS.MB"), qPrintable(err));
    QVERIFY(!QFileInfo::exists(other)); // the database it made is not left behind
    QCOMPARE(std::get<0>(cli({"import", "--from", old->path()})), 2);
}

QTEST_GUILESS_MAIN(TstLegacyImport)
#include "tst_legacyimport.moc"

void TstLegacyImport::impossibleAmountsAreRefusedByName_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("reason");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("Total +inf") << "Total" << inf << "coluna Total: \"inf\" não é um número finito";
    QTest::newRow("Liquido -inf") << "Liquido" << -inf << "coluna Liquido: \"-inf\" não é um número finito";
    QTest::newRow("a finite 1e15 IRRF") << "Irrf" << 1e15
                                        << "coluna Irrf: 1000000000000000.00 acima de R$ 999.999.999,99, o maior valor de um recibo";
}

// Such a receipt was taken as 0.00 beside its real net amount, and the
// import's own check agreed, both sums going through the same conversion.
void TstLegacyImport::impossibleAmountsAreRefusedByName()
{
    QFETCH(QString, column);
    QFETCH(double, value);
    QFETCH(QString, reason);
    LegacyFixture::Options options;
    options.oddReceipt.insert(column, value);
    const auto old = installation(options);
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    QCOMPARE(s.skipped.size(), 3);
    QCOMPARE(s.skipped.last().file, LegacyFixture::Files::Receipts);
    QCOMPARE(s.skipped.last().row, 5);
    QCOMPARE(s.skipped.last().reason.toLower(), reason.toLower());
    QCOMPARE(count(*t.db, "tbRecibos"), 3);
    QVERIFY(field(*t.db, "SELECT Cod FROM tbRecibos WHERE Cod = '000005'").isNull());
    QVERIFY(s.read == s.imported);
}

void TstLegacyImport::controlCharactersInMemosAreReplacedAndCounted()
{
    LegacyFixture::Options options;
    options.oddReceipt.insert("Hist", QString::fromUtf8("FRE\x01TE\x1b DE\nMUDANÇA"));
    const auto old = installation(options);
    TempDatabase t;
    const LegacyImport::Summary s = LegacyImport::run(*t.db, old->path());
    QCOMPARE(field(*t.db, "SELECT Hist FROM tbRecibos WHERE Cod = '000005'").toString(),
             QStringLiteral("FRE TE  DE\nMUDANÇA"));
    QVERIFY2(s.notes.contains(LegacyFixture::Files::Receipts
                              + ": 2 caractere(s) de controle (como NUL) trocados por espaço nos textos."),
             qPrintable(s.notes.join('\n')));
}
