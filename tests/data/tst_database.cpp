#include "data/dberror.h"
#include "data/digits.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "data/structurecheck.h"
#include "taxes/taxrulestore.h"
#include "data/table.h"
#include "shell/programdatabase.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

class TstDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Zelvarin")); }
    void newDatabaseHasEveryTableAndColumn();
    void newDatabaseContents();
    void createRefusesExistingFile();
    void newDatabaseIsPrivateAndLeavesNothingBeside();
    void openNeverCreatesAMissingFile();
    void postsAreDurable();
    void aliasResolution();
    void programDatabase_data();
    void programDatabase();
    void programDatabaseOnAServer();
    void aServerUserWithoutRightsIsToldSo();
    void aRefusedAddressNeverShowsItsPassword_data();
    void aRefusedAddressNeverShowsItsPassword();
    void outputsOntoTheDatabaseAreRecognised_data();
    void outputsOntoTheDatabaseAreRecognised();
    void openFailsNamingMissingField();
    void errorsSpeakToTheClerk_data();
    void errorsSpeakToTheClerk();
    void tableNamesAndFieldsIgnoreCase();
    void editInsertCancelDelete();
    void textIsCutToFieldWidth();
    void navigationInCodeOrder();
    void locateExactAndPrefix();
    void deleteOnEmptyTableFails();
    void filterLimitsEveryRead();
    void filterGoesIntoAppendedRows();
    void queryReadsQuotedFileNames();
    void columnsReadAtOnceAreTheColumnsReadOneByOne();
    void digitsAreTheSameInSqlAndInCpp_data();
    void digitsAreTheSameInSqlAndInCpp();
    void structureCheckCurrentDatabaseChangesNothing();
    void structureCheckAddsMissingPis();
    void structureCheckReportsOtherFailures();
    void structureCheckAddsTaxRuleColumnsWithTheirValues();
    void structureCheckUpgradesADatabaseBeforeRuleSets();
    void backfillFilesReceiptsWithoutClassification();
};

namespace {
QStringList columnNames(const Database &db, const QString &table)
{
    QStringList out;
    for (const auto &c : TableNames::columns(db, table))
        out << c.name;
    return out;
}
} // namespace

void TstDatabase::newDatabaseHasEveryTableAndColumn()
{
    TempDatabase t;
    const QHash<QString, QStringList> expected{
        {"tbForn", {"CODIGO", "NOME", "ENDERECO", "CPF", "RG", "DEP", "CIDADE", "BAIRRO", "ESTADO", "CEP", "FONE",
                    "DOC", "VEICULO", "PLACA", "CEL", "OBS", "Data", "PIS", "Nascimento", "Cbo", "PensaoValor",
                    "PensaoPerc", "PensaoCpf"}},
        {"tbSec", {"COD", "DESCRICAO", "ENDERECO", "CNPJ", "IE", "BAIRRO", "CIDADE", "CEP", "FONE", "FAX",
                   "Ordenador", "CpfOrdenador", "Estado", "TituloOrd"}},
        {"tbServicos", {"Doc", "Fornecedor", "Historico", "Secretaria", "Inss", "Iss", "BaseIR", "Objeto",
                        "BaseInss", "Tipo", "Ja", "Setor", "Programa"}},
        {"tbControles", {"COD", "DESCRICAO"}},
        {"tbRecibos", {"Cod", "Forn", "Cpf", "Total", "Inss", "Iss", "Irrf", "Liquido", "Tipo", "Data", "Periodo",
                       "Secretaria", "Ordenador", "Titulo", "Serv", "Hist", "Objeto", "Imprimir", "Setor",
                       "Extenso", "BaseIR", "Programa", "CpfForn", "CnpjFonte", "SestSenat", "Encargos", "RaizFonte",
                       "RemunOutras", "InssOutras", "Pensao"}},
        {"tbCod", {"Forn", "Sec", "Rec", "Serv", "Inss", "Dep", "tbir", "InssMes", "DescSimp", "RedIsento",
                   "RedLimite", "RedA", "RedB", "MinIRRF"}},
        {"tbIR", {"Cod", "Alicota", "Piso", "Teto", "Pdeducao", "Vigencia"}},
        {"tbVigencias", {"Desde", "Inss", "Dep", "InssMes", "DescSimp", "RedIsento", "RedLimite", "RedA", "RedB",
                         "RedMax", "MinIRRF", "Sest", "Senat", "SestTeto"}},
        {"tbFontes", {"CNPJ", "Nome"}},
        {"tbOutrasFontes", {"Forn", "Mes", "Inscricao", "Remuneracao", "Inss", "Categoria"}},
        {"tbuser", {"Cod", "Nome", "Senha", "Perfil", "TrocarSenha"}},
        {"tbAuditoria", {"Cod", "Quando", "Usuario", "Estacao", "Acao", "Tabela", "Registro", "Detalhe", "Seq", "Hash"}},
        {"tbLotes", {"Impressao", "Secretaria", "Tipo", "Quando", "Usuario", "Recibos"}},
        {"tbEventos", {"Grupo", "Chave", "Valor", "Rubrica", "Tabela", "Categoria", "Cbo", "Natureza"}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(columnNames(*t.db, it.key()), it.value());

    Table receipts(*t.db, QStringLiteral("tbRecibos.DB"));
    receipts.open();
    QCOMPARE(receipts.fieldWidth(QStringLiteral("Extenso")), 200);
    QCOMPARE(receipts.fieldWidth(QStringLiteral("Periodo")), 40);
}

void TstDatabase::newDatabaseContents()
{
    TempDatabase t;
    Table cod(*t.db, QStringLiteral("tbCod.DB"));
    cod.open();
    QCOMPARE(cod.recordCount(), 1);
    QCOMPARE(cod.text("Forn"), QStringLiteral("000000"));
    QCOMPARE(cod.text("Rec"), QStringLiteral("000000"));
    QCOMPARE(cod.text("Serv"), QStringLiteral("000000"));
    QCOMPARE(cod.text("Sec"), QStringLiteral("000001")); // GERAL took 000001
    QCOMPARE(cod.text("tbir"), QStringLiteral("000020")); // the brackets of the law's four rule sets
    QCOMPARE(cod.number("Inss"), 932.31);
    QCOMPARE(cod.number("Dep"), 189.59);

    Table ir(*t.db, QStringLiteral("tbIR.db"));
    ir.open();
    QCOMPARE(ir.recordCount(), 20);
    QCOMPARE(ir.text("Cod"), QStringLiteral("000001"));
    QCOMPARE(ir.text("Vigencia"), QStringLiteral("2024-02-01"));
    QCOMPARE(ir.number("Teto"), 2259.20);
    ir.last();
    QCOMPARE(ir.text("Vigencia"), QStringLiteral("2026-01-01"));
    QCOMPARE(ir.number("Piso"), 4664.69);
    QCOMPARE(ir.number("Teto"), 0.0);
    QCOMPARE(ir.number("Alicota"), 27.5);
    QCOMPARE(ir.number("Pdeducao"), 908.73);

    // The law's rule sets: date, INSS ceiling, simplified discount, the cap of the reduction.
    Query sets(*t.db, QStringLiteral("SELECT Desde, Inss, DescSimp, RedMax, Sest, Senat FROM tbVigencias ORDER BY Desde"));
    sets.exec();
    QStringList got;
    while (sets.next())
        got << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(sets.value(0).toString()).arg(sets.value(1).toDouble())
                   .arg(sets.value(2).toDouble()).arg(sets.value(3).toDouble()).arg(sets.value(4).toDouble())
                   .arg(sets.value(5).toDouble());
    QCOMPARE(got, QStringList({"2024-02-01 856.46 564.8 0 1.5 1", "2025-01-01 897.32 564.8 0 1.5 1",
                               "2025-05-01 897.32 607.2 0 1.5 1", "2026-01-01 932.31 607.2 312.89 1.5 1"}));

    Table classes(*t.db, QStringLiteral("tbControles.db"));
    classes.open();
    QCOMPARE(classes.text("COD"), QStringLiteral("000001"));
    QCOMPARE(classes.text("DESCRICAO"), QStringLiteral("GERAL"));

    Table users(*t.db, QStringLiteral("tbuser.db"));
    users.open();
    QCOMPARE(users.recordCount(), 1);
    QCOMPARE(users.text("Nome"), QStringLiteral("ADMIN"));
    QVERIFY(users.text("Senha") != QStringLiteral(InitialAdminPassword));
    QVERIFY(PasswordHash::matches(users.text("Senha"), QStringLiteral(InitialAdminPassword)));
}

void TstDatabase::createRefusesExistingFile()
{
    TempDatabase t;
    Query(*t.db, "UPDATE tbCod SET Forn = '000042'").exec();
    try {
        Database::create(t.path);
        QFAIL("create() accepted an existing file");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(onServer() ? QStringLiteral("já contém") : QStringLiteral("já existe")),
                 qPrintable(error.message()));
    }
    QCOMPARE(Query(*t.db, "SELECT Forn FROM tbCod").scalar().toString(), QStringLiteral("000042"));
}

void TstDatabase::newDatabaseIsPrivateAndLeavesNothingBeside()
{
    if (onServer())
        QSKIP("the server keeps its own files");
    TempDatabase t;
    t.db->exec("UPDATE tbCod SET Forn = '000001'"); // the journal files exist now
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions all = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOwner;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QVERIFY2(QFile::exists(t.path + suffix), qPrintable(suffix));
        QCOMPARE(QFile::permissions(t.path + suffix) & all, ownerOnly);
    }
    QCOMPARE(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"BDRecibos.sqlite", "BDRecibos.sqlite-shm", "BDRecibos.sqlite-wal"}));
}

void TstDatabase::openNeverCreatesAMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sumiu.sqlite");
    QVERIFY_THROWS_EXCEPTION(DbError, Database::openExisting(path));
    QVERIFY(!QFile::exists(path));
}

void TstDatabase::postsAreDurable()
{
    TempDatabase t;
    if (onServer()) {
        QCOMPARE(Query(*t.db, "SELECT current_setting('synchronous_commit')").scalar().toString(), QStringLiteral("on"));
        QCOMPARE(Query(*t.db, "SELECT current_setting('fsync')").scalar().toString(), QStringLiteral("on"));
        return;
    }
    QCOMPARE(Query(*t.db, "PRAGMA synchronous").scalar().toInt(), 2); // FULL
    QCOMPARE(Query(*t.db, "PRAGMA journal_mode").scalar().toString(), QStringLiteral("wal"));
}

void TstDatabase::aliasResolution()
{
    QTemporaryDir home;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QCOMPARE(Database::resolveAlias(), home.filePath("data/Zelvarin/BDRecibos.sqlite"));

    QDir().mkpath(home.filePath("config/Zelvarin"));
    QFile alias(Database::aliasFilePath());
    QVERIFY(alias.open(QIODevice::WriteOnly));
    alias.write("# outro banco\nBDRecibos = /srv/financas/recibos.sqlite\n");
    alias.close();
    QCOMPARE(Database::resolveAlias(), QStringLiteral("/srv/financas/recibos.sqlite"));
    // A server address is taken as it is written.
    QVERIFY(alias.open(QIODevice::WriteOnly | QIODevice::Truncate));
    alias.write("BDRecibos=postgresql://recibos@servidor:5433/recibos?host=/run/postgresql\n");
    alias.close();
    QCOMPARE(Database::resolveAlias(), QStringLiteral("postgresql://recibos@servidor:5433/recibos?host=/run/postgresql"));
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

void TstDatabase::programDatabase_data()
{
    QTest::addColumn<bool>("configured"); // the alias file names the place
    QTest::addColumn<Prompter::Answer>("answer");      // to the question, if one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    QTest::newRow("default place made on the first start") << false << Prompter::Answer::No << false << true;
    QTest::newRow("configured place missing, No") << true << Prompter::Answer::No << true << false;
    QTest::newRow("configured place missing, Yes") << true << Prompter::Answer::Yes << true << true;
}

void TstDatabase::programDatabase()
{
    QFETCH(bool, configured);
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    QTemporaryDir home;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    const QString share = home.filePath("compartilhada/recibos.sqlite");
    if (configured) {
        QDir().mkpath(home.filePath("config/Zelvarin"));
        QFile alias(Database::aliasFilePath());
        QVERIFY(alias.open(QIODevice::WriteOnly));
        alias.write("BDRecibos=" + share.toUtf8() + "\n");
    }
    const QString expected = configured ? share : home.filePath("data/Zelvarin/BDRecibos.sqlite");
    ScriptedPrompter prompter;
    prompter.answers = {answer};
    const std::unique_ptr<Database> db = openProgramDatabase(prompter);
    QCOMPARE(prompter.boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo);
        QVERIFY(prompter.boxes[0].text.contains(share));
    }
    QCOMPARE(bool(db), opened);
    QCOMPARE(QFile::exists(expected), opened);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

void TstDatabase::programDatabaseOnAServer()
{
    if (!onServer())
        QSKIP("needs the test server");
    QTemporaryDir home;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    const QString address = newServerDatabase();
    QDir().mkpath(home.filePath("config/Zelvarin"));
    QFile alias(Database::aliasFilePath());
    QVERIFY(alias.open(QIODevice::WriteOnly));
    alias.write("BDRecibos=" + address.toUtf8() + "\n");
    alias.close();
    for (const Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
        ScriptedPrompter prompter;
        prompter.answers = {answer};
        const std::unique_ptr<Database> db = openProgramDatabase(prompter);
        QCOMPARE(prompter.boxes.size(), 1); // an empty server database: asked first
        QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo);
        QCOMPARE(bool(db), answer == Prompter::Answer::Yes);
        QCOMPARE(Database::connect(address).hasTables(), answer == Prompter::Answer::Yes);
    }
    ScriptedPrompter prompter;
    const std::unique_ptr<Database> db = openProgramDatabase(prompter);
    QVERIFY(db && db->isServer());
    QVERIFY(prompter.boxes.isEmpty());
    db->exec("SELECT 1"); // a working connection
    qputenv("XDG_CONFIG_HOME", oldConfig);
    dropServerDatabase(address);
}

void TstDatabase::aServerUserWithoutRightsIsToldSo()
{
    if (!onServer())
        QSKIP("needs the test server");
    TempDatabase t; // the program's tables, made by the server's administrator
    const QString role = QStringLiteral("sem_direitos_%1").arg(QCoreApplication::applicationPid());
    Database::connect(qEnvironmentVariable("ZELVARIN_TEST_POSTGRES")).exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    QUrl url(t.path);
    url.setUserName(role);
    const QString address = url.toString();
    for (int step = 0; step < 2; ++step) {
        try {
            // Told so, never that the database has no tables, nor offered to create them.
            step == 0 ? (void)Database::openExisting(address) : (void)Database::openOrCreate(address);
            QFAIL("opened without rights on the tables");
        } catch (const DbError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("o usuário %1 não tem permissão nas tabelas").arg(role)),
                     qPrintable(error.message()));
        }
    }
    QVERIFY(Database::connect(address).hasTables());
    t.db->exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    (void)Database::openReadOnly(address); // reading is enough for a report
    QVERIFY_THROWS_EXCEPTION(DbError, (void)Database::openExisting(address));
    t.db->exec(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    (void)Database::openExisting(address);
    t.db->exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(role));
    t.db.reset();
    dropServerDatabase(t.path);
    Database::connect(qEnvironmentVariable("ZELVARIN_TEST_POSTGRES")).exec(QStringLiteral("DROP ROLE %1").arg(role));
}

void TstDatabase::aRefusedAddressNeverShowsItsPassword_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("in the user part") << "postgresql://recibos:S3gr3d0@servidor/recibos";
    QTest::newRow("as an item") << "postgresql://recibos@servidor/recibos?password=S3gr3d0";
    QTest::newRow("inside another item") << "postgresql://recibos@servidor/recibos?sslmode=prefer%3Bpassword%3DS3gr3d0";
    QTest::newRow("inside another item, after a valid one")
        << "postgresql://recibos@servidor/recibos?connect_timeout=5&sslmode=prefer;password=S3gr3d0";
    QTest::newRow("an item named otherwise") << "postgresql://recibos@servidor/recibos?PassWord=S3gr3d0";
    QTest::newRow("a broken address") << "postgresql://recibos:S3gr3d0@servidor:porta/recibos";
}

void TstDatabase::aRefusedAddressNeverShowsItsPassword()
{
    QFETCH(QString, address);
    try {
        (void)Database::connect(address);
        QFAIL("a password went through");
    } catch (const DbError &error) {
        const QString said = error.message() + error.details();
        QVERIFY2(!said.contains("S3gr3d0") && !said.contains("S3gr3d") , qPrintable(said));
        QVERIFY2(said.contains(".pgpass") || said.contains("válido"), qPrintable(said));
    }
    QVERIFY(!Database::shownAddress(address).contains("S3gr3d0"));
}

void TstDatabase::outputsOntoTheDatabaseAreRecognised_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("database");
    QTest::newRow("the file") << "BDRecibos.sqlite" << true;
    QTest::newRow("its log") << "BDRecibos.sqlite-wal" << true;
    QTest::newRow("its index") << "BDRecibos.sqlite-shm" << true;
    QTest::newRow("through another path") << "sub/../BDRecibos.sqlite" << true;
    QTest::newRow("another file beside it") << "BDRecibos.pdf" << false;
}

void TstDatabase::outputsOntoTheDatabaseAreRecognised()
{
    QFETCH(QString, name);
    QFETCH(bool, database);
    if (onServer())
        QSKIP("a server database has no file to overwrite");
    TempDatabase t;
    QDir(t.dir.path()).mkdir("sub");
    QCOMPARE(Database::isDatabaseFile(t.dir.filePath(name)), database);
}

void TstDatabase::openFailsNamingMissingField()
{
    TempDatabase t;
    Table forn(*t.db, QStringLiteral("tbForn.DB"));
    try {
        forn.open({QStringLiteral("CODIGO"), QStringLiteral("NOMEX")});
        QFAIL("opened with a missing field");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("NOMEX")), qPrintable(error.message()));
    }
    forn.open({QStringLiteral("CODIGO")});
    try {
        forn.value(QStringLiteral("NOME")); // not declared
        QFAIL("read an undeclared field");
    } catch (const DbError &) {
    }
    Table missing(*t.db, QStringLiteral("tbNada.DB"));
    QVERIFY_THROWS_EXCEPTION(DbError, missing.open());
}

void TstDatabase::tableNamesAndFieldsIgnoreCase()
{
    TempDatabase t;
    Table cod(*t.db, QStringLiteral("TBCOD.db"));
    cod.open({QStringLiteral("sec"), QStringLiteral("FORN")});
    QCOMPARE(cod.text(QStringLiteral("SEC")), QStringLiteral("000001"));
    QCOMPARE(cod.fieldNames(), (QStringList{"Sec", "Forn"}));
}

void TstDatabase::editInsertCancelDelete()
{
    TempDatabase t;
    Table rec(*t.db, QStringLiteral("tbRecibos.DB"));
    rec.open();
    QVERIFY(rec.isEmpty());
    rec.append();
    rec.setValue("Cod", QStringLiteral("000001"));
    rec.setValue("Total", 100.5);
    rec.setValue("Data", QDate(2026, 3, 5));
    rec.post();
    QCOMPARE(rec.state(), Table::State::Browse);
    QCOMPARE(rec.text("Cod"), QStringLiteral("000001"));
    QVERIFY(rec.boolean("Imprimir")); // table default, nobody wrote it
    QCOMPARE(rec.date("Data"), QDate(2026, 3, 5));
    QVERIFY(rec.value("Programa").isNull());
    QCOMPARE(rec.text("Programa"), QString());

    rec.edit();
    rec.setValue("Total", 200.0);
    rec.cancel();
    QCOMPARE(rec.number("Total"), 100.5);

    rec.edit();
    rec.setValue("Imprimir", false);
    rec.post();
    QVERIFY(!rec.boolean("Imprimir"));

    rec.append();
    rec.setValue("Cod", QStringLiteral("000002"));
    rec.cancel();
    QCOMPARE(rec.recordCount(), 1);

    rec.remove();
    QVERIFY(rec.isEmpty());
    QVERIFY(!rec.hasCurrentRow());
}

void TstDatabase::textIsCutToFieldWidth()
{
    TempDatabase t;
    Table sec(*t.db, QStringLiteral("tbSec.DB"));
    sec.open();
    QCOMPARE(sec.fieldWidth("DESCRICAO"), 30);
    sec.append();
    sec.setValue("COD", QStringLiteral("000002"));
    sec.setValue("DESCRICAO", QString(45, u'X'));
    sec.post();
    QCOMPARE(sec.text("DESCRICAO"), QString(30, u'X'));
}

void TstDatabase::navigationInCodeOrder()
{
    TempDatabase t;
    Table c(*t.db, QStringLiteral("tbControles.db"));
    c.open();
    for (const char *code : {"000009", "000003", "000005"}) {
        c.append();
        c.setValue("COD", QString::fromLatin1(code));
        c.post();
    }
    QStringList seen;
    for (c.first(); !c.eof(); c.next())
        seen << c.text("COD");
    QCOMPARE(seen, (QStringList{"000001", "000003", "000005", "000009"}));
    QVERIFY(c.eof());
    QCOMPARE(c.text("COD"), QStringLiteral("000009")); // stays on the last row
    QCOMPARE(c.recNo(), 4);
    c.prior();
    QCOMPARE(c.text("COD"), QStringLiteral("000005"));
    QCOMPARE(c.recNo(), 3);
    c.last();
    QVERIFY(!c.next());
}

void TstDatabase::locateExactAndPrefix()
{
    TempDatabase t;
    Table f(*t.db, QStringLiteral("tbForn.DB"));
    f.open();
    const QList<QPair<QString, QString>> rows{{"000001", "MARIA SILVA"}, {"000002", "Mario Souza"}, {"000003", "JOSE"}};
    for (const auto &[code, name] : rows) {
        f.append();
        f.setValue("CODIGO", code);
        f.setValue("NOME", name);
        f.post();
    }
    f.first();
    QVERIFY(f.locate("NOME", QStringLiteral("JOSE")));
    QCOMPARE(f.text("CODIGO"), QStringLiteral("000003"));
    QVERIFY(!f.locate("NOME", QStringLiteral("jose"))); // exact is case-sensitive
    QCOMPARE(f.text("CODIGO"), QStringLiteral("000003")); // unchanged when not found
    QVERIFY(f.locate("NOME", QStringLiteral("mari"), Table::Match::CaseInsensitivePrefix));
    QCOMPARE(f.text("CODIGO"), QStringLiteral("000001"));
    QVERIFY(f.locate("NOME", QStringLiteral("MARIO"), Table::Match::CaseInsensitivePrefix));
    QCOMPARE(f.text("CODIGO"), QStringLiteral("000002"));
    QVERIFY(!f.locate("NOME", QStringLiteral("%"), Table::Match::CaseInsensitivePrefix)); // no wildcards
}

void TstDatabase::deleteOnEmptyTableFails()
{
    TempDatabase t;
    Table f(*t.db, QStringLiteral("tbForn.DB"));
    f.open();
    QVERIFY_THROWS_EXCEPTION(DbError, f.remove());
}

void TstDatabase::filterLimitsEveryRead()
{
    TempDatabase t; // the brackets of four rule sets, five each, in code order
    Table ir(*t.db, QStringLiteral("tbIR.db"));
    ir.setFilter(QStringLiteral("vigencia"), QDate(2025, 5, 1)); // before opening, undeclared, a date as stored
    ir.open({QStringLiteral("Cod"), QStringLiteral("Teto")});
    QStringList seen;
    for (ir.first(); !ir.eof(); ir.next())
        seen << ir.text("Cod");
    QCOMPARE(seen, (QStringList{"000011", "000012", "000013", "000014", "000015"}));
    QCOMPARE(ir.recordCount(), 5);
    QCOMPARE(ir.recNo(), 5);
    QVERIFY(!ir.isEmpty());
    QVERIFY(ir.prior());
    QCOMPARE(ir.text("Cod"), QStringLiteral("000014"));
    QVERIFY(ir.first());
    QVERIFY(!ir.prior());
    QCOMPARE(ir.text("Cod"), QStringLiteral("000011"));
    QVERIFY(ir.last());
    QCOMPARE(ir.text("Cod"), QStringLiteral("000015"));

    QVERIFY(!ir.locate("Cod", QStringLiteral("000016"))); // another set's bracket
    QCOMPARE(ir.text("Cod"), QStringLiteral("000015"));
    QVERIFY(ir.locate("Teto", 2826.65));
    QCOMPARE(ir.text("Cod"), QStringLiteral("000012")); // not 000002 or 000007, the same bound in other sets

    ir.remove();
    QCOMPARE(ir.text("Cod"), QStringLiteral("000013"));
    QCOMPARE(ir.recordCount(), 4);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbIR").scalar().toInt(), 19);

    // An open table moves to the first row of the new selection.
    ir.setFilter(QStringLiteral("Vigencia"), QStringLiteral("2024-02-01"));
    QCOMPARE(ir.text("Cod"), QStringLiteral("000001"));
    QCOMPARE(ir.recNo(), 1);
    ir.setFilter(QStringLiteral("Vigencia"), QStringLiteral("2030-01-01"));
    QVERIFY(ir.isEmpty());
    QVERIFY(!ir.hasCurrentRow());
    QCOMPARE(ir.recordCount(), 0);
    t.db->exec("UPDATE tbIR SET Vigencia = NULL WHERE Cod = '000020'");
    ir.setFilter(QStringLiteral("Vigencia"), QVariant()); // the empty ones
    QCOMPARE(ir.recordCount(), 1);
    QCOMPARE(ir.text("Cod"), QStringLiteral("000020"));
    ir.clearFilter();
    QVERIFY(!ir.hasFilter());
    QCOMPARE(ir.recordCount(), 19);
    QVERIFY(ir.last());
    QCOMPARE(ir.recNo(), 19);

    QVERIFY_THROWS_EXCEPTION(DbError, ir.setFilter(QStringLiteral("Nada"), 1));
    QVERIFY(!ir.hasFilter());
    Table missing(*t.db, QStringLiteral("tbIR.db"));
    missing.setFilter(QStringLiteral("Nada"), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, missing.open());
}

void TstDatabase::filterGoesIntoAppendedRows()
{
    TempDatabase t;
    Table declared(*t.db, QStringLiteral("tbIR.db"));
    declared.setFilter(QStringLiteral("Vigencia"), QDate(2025, 1, 1));
    declared.open({QStringLiteral("Cod"), QStringLiteral("Vigencia")});
    declared.append();
    QCOMPARE(declared.text("Vigencia"), QStringLiteral("2025-01-01")); // shown before it is stored
    declared.setValue("Cod", QStringLiteral("000101"));
    declared.post();
    QCOMPARE(declared.text("Cod"), QStringLiteral("000101"));
    QCOMPARE(declared.recordCount(), 6);

    Table undeclared(*t.db, QStringLiteral("tbIR.db"));
    undeclared.setFilter(QStringLiteral("Vigencia"), QDate(2026, 1, 1));
    undeclared.open({QStringLiteral("Cod")});
    undeclared.append();
    undeclared.setValue("Cod", QStringLiteral("000102"));
    undeclared.post();
    QCOMPARE(undeclared.text("Cod"), QStringLiteral("000102"));
    QCOMPARE(Query(*t.db, "SELECT Vigencia FROM tbIR WHERE Cod = '000101'").scalar().toString(), QStringLiteral("2025-01-01"));
    QCOMPARE(Query(*t.db, "SELECT Vigencia FROM tbIR WHERE Cod = '000102'").scalar().toString(), QStringLiteral("2026-01-01"));

    // A row given another value leaves the selection: the first one is shown.
    declared.refresh();
    declared.last();
    declared.edit();
    declared.setValue("Vigencia", QStringLiteral("2024-02-01"));
    declared.post();
    QCOMPARE(declared.text("Cod"), QStringLiteral("000006"));
    QCOMPARE(declared.recordCount(), 5);
}

void TstDatabase::queryReadsQuotedFileNames()
{
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbRecibos (Cod, Total, Data) VALUES ('000001', 10, '2026-01-10'), "
                 "('000002', 20, '2026-02-10')").exec();
    Query(*t.db, "UPDATE tbRecibos SET Imprimir = 0 WHERE Cod = '000002'").exec();
    Query q(*t.db, "SELECT R.Cod FROM \"tbRecibos.DB\" R WHERE imprimir = 1 AND R.Data BETWEEN :di AND :df");
    q.bind("di", QDate(2026, 1, 1)).bind(":df", QDate(2026, 12, 31)).exec();
    QVERIFY(q.next());
    QCOMPARE(q.value("Cod").toString(), QStringLiteral("000001"));
    QVERIFY(!q.next());
    QVERIFY_THROWS_EXCEPTION(DbError, Query(*t.db, "SELECT nada FROM tbRecibos").exec());
}

// The columns of every table read at once are those read table by table
// (names as the program spells them, types, widths), in any case of the
// table's name; a change made meanwhile is seen.
void TstDatabase::columnsReadAtOnceAreTheColumnsReadOneByOne()
{
    TempDatabase t;
    auto described = [&](const QString &table) {
        QStringList out;
        for (const auto &c : TableNames::columns(*t.db, table))
            out << QStringLiteral("%1 %2 %3").arg(c.name, c.type).arg(c.width);
        return out;
    };
    const QStringList tables{"tbForn", "TBSEC", "tbservicos", "tbRecibos", "tbCod", "tbIR", "tbVigencias", "tbuser",
                             "tbAuditoria", "tbLotes", "tbEventos", "tbNenhuma"};
    QHash<QString, QStringList> oneByOne;
    for (const QString &table : tables)
        oneByOne.insert(table, described(table));
    QVERIFY(!oneByOne.value("tbRecibos").isEmpty());
    QVERIFY(oneByOne.value("tbNenhuma").isEmpty());

    const TableNames::ColumnSnapshot snapshot(*t.db);
    for (const QString &table : tables)
        QCOMPARE(described(table), oneByOne.value(table));
    t.db->exec(QStringLiteral("ALTER TABLE tbForn ADD Apelido VARCHAR(20)"));
    const QStringList changed = described("tbForn");
    QCOMPARE(changed.mid(0, changed.size() - 1), oneByOne.value("tbForn"));
    QCOMPARE(changed.last().toUpper(), QStringLiteral("APELIDO VARCHAR(20) 20"));
}

void TstDatabase::structureCheckCurrentDatabaseChangesNothing()
{
    TempDatabase t;
    // Another connection sees a change of the file as a new data version.
    const QString version = onServer() ? "SELECT count(*) FROM information_schema.columns" : "PRAGMA data_version";
    Database other = t.reopen();
    const int before = Query(other, version).scalar().toInt();
    QCOMPARE(upgradeStructure(*t.db), QString());
    QCOMPARE(classifyUnclassifiedReceipts(*t.db), 0);
    QCOMPARE(columnNames(*t.db, "tbForn").size(), 23);
    QCOMPARE(Query(other, version).scalar().toInt(), before);
}

void TstDatabase::structureCheckAddsMissingPis()
{
    TempDatabase t;
    t.db->exec("ALTER TABLE tbForn DROP COLUMN PIS");
    Query(*t.db, "INSERT INTO tbForn (CODIGO, NOME) VALUES ('000001', 'ANA')").exec();
    QCOMPARE(upgradeStructure(*t.db), QString());
    QVERIFY(columnNames(*t.db, "tbForn").contains("PIS"));
    Table f(*t.db, QStringLiteral("tbForn.DB"));
    f.open();
    QCOMPARE(f.fieldWidth("PIS"), 20);
    QCOMPARE(f.text("NOME"), QStringLiteral("ANA"));
    QCOMPARE(upgradeStructure(*t.db), QString()); // upgraded once, current afterwards
}

void TstDatabase::structureCheckReportsOtherFailures()
{
    TempDatabase t;
    t.db->exec("ALTER TABLE tbForn DROP COLUMN RG");
    const QString failure = upgradeStructure(*t.db);
    QVERIFY2(failure.contains("RG"), qPrintable(failure));
    t.db->exec("DROP TABLE tbForn");
    QVERIFY(!upgradeStructure(*t.db).isEmpty());
}

void TstDatabase::structureCheckAddsTaxRuleColumnsWithTheirValues()
{
    // A database made before the rules: tbCod with its first seven columns.
    TempDatabase t;
    for (const char *column : {"InssMes", "DescSimp", "RedIsento", "RedLimite", "RedA", "RedB", "MinIRRF"})
        t.db->exec(QStringLiteral("ALTER TABLE tbCod DROP COLUMN %1").arg(column));
    t.db->exec("ALTER TABLE tbCod ADD MinIRRF REAL"); // one already there keeps its value
    t.db->exec("UPDATE tbCod SET MinIRRF = 0, Inss = 500");
    QCOMPARE(upgradeStructure(*t.db), QString());
    QCOMPARE(columnNames(*t.db, "tbCod"), (QStringList{"Forn", "Sec", "Rec", "Serv", "Inss", "Dep", "tbir", "MinIRRF",
                                                      "InssMes", "DescSimp", "RedIsento", "RedLimite", "RedA", "RedB"}));
    const auto values = [](const Database &db) {
        Query q(db, "SELECT InssMes, DescSimp, RedIsento, RedLimite, RedA, RedB, MinIRRF, Inss FROM tbCod");
        q.exec();
        QStringList out;
        for (int i = 0; i < 8 && (i > 0 || q.next()); ++i)
            out << QString::number(q.value(i).toDouble(), 'g', 10);
        return out.join(u'|');
    };
    const QString upgraded = values(*t.db);
    QCOMPARE(upgraded, QStringLiteral("1|607.2|5000|7350|978.62|0.133145|0|500"));
    // The same values as a new database.
    TempDatabase fresh;
    QCOMPARE(values(*fresh.db), QStringLiteral("1|607.2|5000|7350|978.62|0.133145|10|932.31"));
    QCOMPARE(upgradeStructure(*t.db), QString()); // current afterwards
}

// A database made before the rule sets and the receipts' beneficiary and
// paying source: its single set becomes the one in force since 1900, every
// receipt gets the CPF and CNPJ of its registers, and an empty IR base its
// service's.
void TstDatabase::structureCheckUpgradesADatabaseBeforeRuleSets()
{
    TempDatabase t;
    const Database &db = *t.db;
    for (const char *index : {"ixRecibos_RaizCpfData", "ixRecibos_SemFonte", "ixRecibos_SemBaseIR", "ixRecibos_SemRaiz"})
        db.exec(QStringLiteral("DROP INDEX %1").arg(index));
    for (const char *column : {"CpfForn", "CnpjFonte", "SestSenat", "Encargos", "RaizFonte"})
        db.exec(QStringLiteral("ALTER TABLE tbRecibos DROP COLUMN %1").arg(column));
    db.exec("DELETE FROM tbIR WHERE Vigencia <> '2026-01-01'");
    db.exec("ALTER TABLE tbIR DROP COLUMN Vigencia");
    db.exec("DROP TABLE tbVigencias");
    db.exec("DROP TABLE tbFontes");
    db.exec("UPDATE tbCod SET Inss = 500, Dep = 150");
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000002', 'SAUDE', '11.222.333/0001-81')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000001', 'ANA', '529.982.247-25')");
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, BaseIR) VALUES ('000001', '000001', '000002', 60)");
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Serv, Data, Total, BaseIR) VALUES "
            "('000001', '000001', '000002', '000001', '2026-03-02', 1000, NULL), "
            "('000002', '000001', '000002', '000009', '2026-03-03', 1000, NULL), "
            "('000003', '000009', '000009', '000001', '2026-03-04', 1000, 40)");

    QStringList notes;
    QCOMPARE(upgradeStructure(db, &notes), QString());
    QCOMPARE(notes.size(), 3);
    QVERIFY2(notes[0].startsWith(QStringLiteral("2 recibo(s) sem base de IR")), qPrintable(notes[0]));
    QVERIFY2(notes[1].contains(QStringLiteral("01/01/1900")), qPrintable(notes[1]));
    QVERIFY2(notes[2].startsWith(QStringLiteral("2 recibo(s) passaram a somar o mês pela raiz do CNPJ")),
             qPrintable(notes[2]));

    Query receipts(db, "SELECT Cod, BaseIR, CpfForn, CnpjFonte, RaizFonte FROM tbRecibos ORDER BY Cod");
    receipts.exec();
    QStringList got;
    while (receipts.next())
        got << QStringLiteral("%1 %2 '%3' '%4' '%5'").arg(receipts.value(0).toString()).arg(receipts.value(1).toDouble())
                   .arg(receipts.value(2).toString(), receipts.value(3).toString(), receipts.value(4).toString());
    QCOMPARE(got, QStringList({"000001 60 '52998224725' '11222333000181' '11222333'",
                               "000002 100 '52998224725' '11222333000181' '11222333'", "000003 40 '' '' ''"}));
    const TaxRuleSets sets = TaxRuleStore::load(db);
    QCOMPARE(sets.sets().size(), 1);
    QCOMPARE(sets.sets().first().since, QDate(1900, 1, 1));
    QCOMPARE(sets.sets().first().parameters.inssCeiling.toString(), QStringLiteral("500"));
    QCOMPARE(sets.sets().first().parameters.dependantDeduction.toString(), QStringLiteral("150"));
    QCOMPARE(sets.sets().first().parameters.reductionMax.toString(), QStringLiteral("312.89"));
    QCOMPARE(sets.sets().first().parameters.sest.toString(), QStringLiteral("1.5"));
    QCOMPARE(sets.sets().first().brackets.size(), 5);
    QVERIFY(columnNames(db, "tbFontes").contains("Nome"));

    notes.clear();
    QCOMPARE(upgradeStructure(db, &notes), QString()); // current afterwards
    QVERIFY2(notes.isEmpty(), qPrintable(notes.join(u'\n')));
}

void TstDatabase::digitsAreTheSameInSqlAndInCpp_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("digits");
    QTest::newRow("CPF with its mask") << QVariant("529.982.247-25") << "52998224725";
    QTest::newRow("CNPJ with its mask") << QVariant("11.222.333/0001-81") << "11222333000181";
    QTest::newRow("a mask's blanks and spaces") << QVariant(" 529 982_247-25 ") << "52998224725";
    QTest::newRow("letters and other marks") << QVariant("CPF: (529)982*247#25") << "52998224725";
    QTest::newRow("digits of another script are no digits") << QVariant(QStringLiteral("52\u0669\uFF19")) << "52";
    QTest::newRow("nothing but marks") << QVariant("..-/") << "";
}

// The month's key and every search by CPF or CNPJ compare digits worked out
// by C++ with digits worked out by the engine.
void TstDatabase::digitsAreTheSameInSqlAndInCpp()
{
    QFETCH(QVariant, typed);
    QFETCH(QString, digits);
    TempDatabase t;
    QCOMPARE(digitsOnly(typed.toString()), digits);
    Query sql(*t.db, QStringLiteral("SELECT %1, %2").arg(t.db->dialect().digits(QStringLiteral("CAST(:v AS VARCHAR)")),
                                                          t.db->dialect().digits(QStringLiteral("CAST(NULL AS VARCHAR)"))));
    sql.bind("v", typed).exec();
    QVERIFY(sql.next());
    QCOMPARE(sql.value(0).toString(), digits);
    QVERIFY(sql.value(1).isNull()); // an empty column stays empty
}

void TstDatabase::backfillFilesReceiptsWithoutClassification()
{
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbRecibos (Cod, Programa) VALUES ('000001', NULL), ('000002', '000007'), "
                 "('000003', NULL)").exec();
    QCOMPARE(classifyUnclassifiedReceipts(*t.db), 2);
    Query q(*t.db, "SELECT Programa FROM tbRecibos ORDER BY Cod");
    q.exec();
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got, (QStringList{"000001", "000007", "000001"}));
}

void TstDatabase::errorsSpeakToTheClerk_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("technical"); // part of the details
    QTest::newRow("duplicate code") << QStringList{}
                                    << "INSERT INTO tbControles (COD, DESCRICAO) VALUES ('000001', 'B')"
                                    << DbError::DuplicateMessage << "unique";
    QTest::newRow("cannot write") << QStringList{"PRAGMA query_only = 1"}
                                  << "INSERT INTO tbControles (COD, DESCRICAO) VALUES ('000002', 'B')"
                                  << DbError::StorageMessage << "INSERT";
    QTest::newRow("anything else") << QStringList{} << "SELECT nada FROM tbControles" << DbError::GeneralMessage
                                   << "nada";
}

void TstDatabase::errorsSpeakToTheClerk()
{
    QFETCH(QStringList, before);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    QFETCH(QString, technical);
    TempDatabase t;
    for (const QString &sql : before)
        t.db->exec(onServer() && sql.startsWith("PRAGMA query_only") ? "SET default_transaction_read_only = on" : sql);
    try {
        Query(*t.db, statement).exec();
        QFAIL("the statement should fail");
    } catch (const DbError &error) {
        QCOMPARE(error.message(), message);
        QVERIFY2(error.details().contains(technical, Qt::CaseInsensitive), qPrintable(error.details()));
    }
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
