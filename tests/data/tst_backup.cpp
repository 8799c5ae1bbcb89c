#include "data/backup.h"
#include "data/counters.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/audit.h"
#include "history/receiptlist.h"
#include "receipts/generationfixture.h"
#include "support/testsupport.h"
#include "history/receiptliststore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QSqlQuery>

#include <atomic>
#include <thread>

class TstBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copyWhileAnotherConnectionWrites();
    void copyIsPrivateAndAFailedOneLeavesNothing();
    void restoreRefusesABadCopy_data();
    void restoreRefusesABadCopy();
    void restoreKeepsTheCurrentAsideAndEveryConnectionSeesTheCopy();
    void restoreIntoAMissingFile();
    void restoreOfAnOlderCopyThenAnIssue();
    void restoreKeepsTheAuditTrail();
    void restoreOfAnOlderStructure();
    void restoreOfACopyBeforeTheChain();
    void dailyCopyOnlyOncePerDay();
    void rotationKeeps30DaysAnd12Months_data();
    void rotationKeeps30DaysAnd12Months();

private:
    QTemporaryDir m_config;
};

namespace {

const QDateTime Noon(QDate(2026, 3, 16), QTime(12, 0));

// `count` receipts numbered from 000001, the counter "Rec" after them.
void addReceipts(const Database &db, int count)
{
    Transaction tx(db);
    CodeCounter rec(db, "Rec");
    Query insert(db, "INSERT INTO tbRecibos (Cod, Forn, Total, Hist) VALUES (:cod, '000001', :total, :hist)");
    for (int i = 0; i < count; ++i)
        insert.bind("cod", rec.next()).bind("total", 100 + i).bind("hist", QString(200, u'x')).exec();
    tx.commit();
}

int receipts(const Database &db)
{
    return Query(db, "SELECT COUNT(*) FROM tbRecibos").scalar().toInt();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QFileDevice::Permissions ownerOnly()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
}

} // namespace

void TstBackup::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); // never the real folder setting
}

void TstBackup::copyWhileAnotherConnectionWrites()
{
    TempDatabase t;
    addReceipts(*t.db, 20000); // a copy that takes long enough to overlap the writer
    std::atomic<int> committed{20000};
    std::atomic<bool> stop{false};
    QString writerFailure;
    std::thread writer([&] {
        try {
            const Database db = Database::openExisting(t.path);
            while (!stop) {
                addReceipts(db, 1);
                ++committed;
            }
        } catch (const DbError &error) {
            writerFailure = error.message();
        }
    });
    const QString folder = t.dir.filePath("Backups");
    bool overlapped = false;
    for (int i = 0; i < 5 && writerFailure.isEmpty(); ++i) {
        const int before = committed;
        const QString copy = Backup::write(*t.db, folder, Noon.addSecs(i));
        const int after = committed;
        overlapped = overlapped || after > before;

        Backup::check(copy); // integrity check and tables
        const Database db = Database::openExisting(copy);
        Query q(db, "SELECT COUNT(*), MIN(Cod), MAX(Cod), (SELECT Rec FROM tbCod) FROM tbRecibos");
        q.exec();
        QVERIFY(q.next());
        const int count = q.value(0).toInt();
        QVERIFY2(count >= before, "a receipt committed before the copy began is missing");
        QVERIFY(count <= after);
        // One moment: no gap in the codes, and the counter where the last receipt left it.
        QCOMPARE(q.value(1).toString(), QStringLiteral("000001"));
        QCOMPARE(q.value(2).toInt(), count);
        QCOMPARE(q.value(3).toInt(), count);
    }
    stop = true;
    writer.join();
    QCOMPARE(writerFailure, QString());
    QVERIFY2(overlapped, "the writer committed nothing while a copy was being made");
    QCOMPARE(filesIn(folder).size(), 5);
}

void TstBackup::copyIsPrivateAndAFailedOneLeavesNothing()
{
    TempDatabase t;
    const QString folder = t.dir.filePath("copias");
    const QString first = Backup::write(*t.db, folder, Noon);
    const QString second = Backup::write(*t.db, folder, Noon); // same second: a name of its own
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("BDRecibos-2026-03-16-120000.sqlite"));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("BDRecibos-2026-03-16-120000-2.sqlite"));
    QCOMPARE(QFile::permissions(first) & 0x7777, ownerOnly());

    // VACUUM refuses to run inside a transaction: the copy fails midway.
    {
        Transaction tx(*t.db);
        QVERIFY_THROWS_EXCEPTION(DbError, Backup::write(*t.db, folder, Noon.addDays(1)));
    }
    QCOMPARE(filesIn(folder), (QStringList{QFileInfo(second).fileName(), QFileInfo(first).fileName()}));
}

void TstBackup::restoreRefusesABadCopy_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a page overwritten") << "page" << "danificada";
    QTest::newRow("cut short") << "truncate" << "danificada";
    QTest::newRow("a text file") << "text" << "não é uma cópia";
    QTest::newRow("another program's database") << "foreign" << "faltam as tabelas";
    QTest::newRow("the database itself") << "self" << "próprio banco";
    QTest::newRow("no such file") << "missing" << "não foi encontrada";
    // The eight names, but not the program's tables: every command would fail after it.
    QTest::newRow("the names with other columns")
        << "sql:DROP TABLE tbRecibos | CREATE TABLE tbRecibos(x)" << "a tabela tbRecibos tem a coluna x";
    QTest::newRow("a column the structure check cannot add")
        << "sql:ALTER TABLE tbRecibos DROP COLUMN Liquido" << "falta a coluna Liquido na tabela tbRecibos";
    QTest::newRow("a foreign trigger")
        << "sql:CREATE TRIGGER espiao AFTER INSERT ON tbRecibos BEGIN DELETE FROM tbForn; END"
        << "tem o gatilho espiao";
    QTest::newRow("a guard trigger changed")
        << "sql:DROP TRIGGER tbAuditoria_sem_exclusao | CREATE TRIGGER tbAuditoria_sem_exclusao BEFORE DELETE ON "
           "tbAuditoria BEGIN SELECT 1; END"
        << "tem o gatilho tbAuditoria_sem_exclusao";
    QTest::newRow("a view") << "sql:CREATE VIEW tudo AS SELECT * FROM tbRecibos" << "tem a visão tudo";
    QTest::newRow("a table the program does not make") << "sql:CREATE TABLE extra(x)" << "tem a tabela extra";
    // The right names with other definitions: every issue or report would
    // fail afterwards.
    QTest::newRow("a CHECK on the receipts") << "table:Total REAL|Total REAL CHECK (Total >= 0)"
                                             << "a tabela tbRecibos tem CHECK";
    QTest::newRow("the receipts WITHOUT ROWID") << "table:Pensao REAL)|Pensao REAL) WITHOUT ROWID"
                                                << "a tabela tbRecibos tem WITHOUT ROWID";
    QTest::newRow("the total as text") << "table:Total REAL|Total TEXT"
                                       << "a coluna total da tabela tbRecibos é TEXT, e o programa a cria REAL";
    QTest::newRow("the code without its key") << "table:Cod VARCHAR(6) PRIMARY KEY|Cod VARCHAR(6)"
                                              << "a coluna cod da tabela tbRecibos não é a chave";
    QTest::newRow("a unique index under the program's name")
        << "sql:DROP INDEX ixRecibos_Data | CREATE UNIQUE INDEX ixRecibos_Data ON tbRecibos(Data, Cod)"
        << "a tabela tbRecibos tem um índice ou restrição UNIQUE";
    QTest::newRow("no counters") << "sql:DELETE FROM tbCod" << "a tabela tbCod, dos contadores, está vazia";
    QTest::newRow("an amount that is a word") << "sql:UPDATE tbRecibos SET Total = 'abc' WHERE Cod = '000002'"
                                              << "o recibo 000002 tem Total 'abc', que não é um valor";
    QTest::newRow("an infinite amount") << "sql:UPDATE tbRecibos SET Irrf = 9e999 WHERE Cod = '000003'"
                                        << "o recibo 000003 tem Irrf";
    QTest::newRow("no administrator") << "sql:UPDATE tbuser SET Perfil = 'OPERADOR'" << "não há nenhum administrador";
}

void TstBackup::restoreRefusesABadCopy()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    TempDatabase t;
    addReceipts(*t.db, 3000);
    QString copy = Backup::write(*t.db, t.dir.filePath("Backups"), Noon);
    QFile file(copy);
    if (damage == "page") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        file.seek(pages / 2 * 4096);
        file.write(QByteArray(4096, char(0x5a)));
    } else if (damage == "truncate") {
        QVERIFY(file.resize(file.size() / 2));
    } else if (damage == "text") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Cod;Forn;Total\n000001;000001;100.00\n");
    } else if (damage == "foreign") {
        file.remove();
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        other.setDatabaseName(copy);
        QVERIFY(other.open());
        QSqlQuery(other).exec("CREATE TABLE tbRecibos (Cod TEXT)");
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("foreign");
    } else if (damage.startsWith("sql:")) {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "changed");
        other.setDatabaseName(copy);
        QVERIFY(other.open());
        for (const QString &statement : damage.mid(4).split(" | "))
            QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("changed");
    } else if (damage.startsWith("table:")) {
        // tbRecibos made again from its own statement with one change.
        const QStringList change = damage.mid(6).split(u'|');
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "redefined");
        other.setDatabaseName(copy);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec("SELECT sql FROM sqlite_master WHERE name = 'tbRecibos'") && q.next());
        QString sql = q.value(0).toString();
        q.finish();
        QVERIFY2(sql.contains(change[0]), qPrintable(sql));
        sql.replace(change[0], change[1]);
        for (const QString &statement : {QStringLiteral("ALTER TABLE tbRecibos RENAME TO velha"), sql,
                                         QStringLiteral("INSERT INTO tbRecibos SELECT * FROM velha"),
                                         QStringLiteral("DROP TABLE velha")})
            QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("redefined");
    } else if (damage == "self") {
        copy = t.path;
    } else if (damage == "missing") {
        file.remove();
    }
    file.close();
    t.db->exec("UPDATE tbCod SET Forn = '000777'"); // after the copy

    try {
        Backup::restore(t.path, copy, Noon.addSecs(60));
        QFAIL("a bad copy was restored");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
    QCOMPARE(Query(*t.db, "SELECT Forn FROM tbCod").scalar().toString(), QStringLiteral("000777"));
    QCOMPARE(receipts(*t.db), 3000);
    QCOMPARE(filesIn(t.dir.path()).filter("antes-da-restauracao"), QStringList());
}

void TstBackup::restoreKeepsTheCurrentAsideAndEveryConnectionSeesTheCopy()
{
    TempDatabase t;
    addReceipts(*t.db, 10);
    const QString copy = Backup::write(*t.db, t.dir.filePath("Backups"), Noon);
    addReceipts(*t.db, 5); // after the copy: 000011..000015
    const Database other = t.reopen();
    QCOMPARE(receipts(other), 15);

    const Backup::Restored restored = Backup::restore(t.path, copy, Noon.addSecs(3600));
    QCOMPARE(QFileInfo(restored.keptAside).fileName(),
             QStringLiteral("BDRecibos-antes-da-restauracao-2026-03-16-130000.sqlite"));
    QCOMPARE(QFileInfo(restored.keptAside).absolutePath(), QFileInfo(t.path).absolutePath());
    QCOMPARE(QFile::permissions(restored.keptAside) & 0x7777, ownerOnly());

    // Both open connections see the copy, and go on after the last code
    // ever issued: 000011 to 000015 stay in the file kept aside.
    QCOMPARE(receipts(*t.db), 10);
    QCOMPARE(receipts(other), 10);
    QCOMPARE(nextCode(other, "Rec"), QStringLiteral("000016"));
    QCOMPARE(Query(*t.db, "PRAGMA journal_mode").scalar().toString(), QStringLiteral("wal"));
    QCOMPARE(Query(*t.db, "PRAGMA integrity_check").scalar().toString(), QStringLiteral("ok"));

    // What was replaced is kept whole, as one file of its own.
    Backup::check(restored.keptAside);
    QCOMPARE(filesIn(t.dir.path()), (QStringList{QFileInfo(restored.keptAside).fileName(), "BDRecibos.sqlite",
                                                 "BDRecibos.sqlite-shm", "BDRecibos.sqlite-wal"}));
    const Database aside = Database::openExisting(restored.keptAside);
    QCOMPARE(receipts(aside), 15);
}

void TstBackup::restoreIntoAMissingFile()
{
    TempDatabase t;
    addReceipts(*t.db, 4);
    const QString copy = Backup::write(*t.db, t.dir.filePath("Backups"), Noon);
    const QString target = t.dir.filePath("novo/recibos.sqlite");
    const Backup::Restored restored = Backup::restore(target, copy, Noon);
    QCOMPARE(restored.keptAside, QString());
    QCOMPARE(QFile::permissions(target) & 0x7777, ownerOnly());
    QCOMPARE(filesIn(t.dir.filePath("novo")), QStringList{"recibos.sqlite"});
    const Database db = Database::openExisting(target);
    QCOMPARE(receipts(db), 4);
}

void TstBackup::restoreOfAnOlderCopyThenAnIssue()
{
    TempDatabase t;
    seedGeneration(*t.db);
    ReceiptGenerator generator(*t.db);
    QStringList issued;
    for (int i = 0; i < 3; ++i)
        issued << generator.store(entryFor("000001", 10000 + i, QDate(2026, 3, 2))).code;
    const QString copy = Backup::write(*t.db, t.dir.filePath("copias"), Noon);
    // After the copy: receipts 000004 to 000006, a supplier and a service.
    for (int i = 0; i < 3; ++i)
        issued << generator.store(entryFor("000001", 20000 + i, QDate(2026, 3, 3))).code;
    QCOMPARE(issued.last(), QStringLiteral("000006"));
    const QString supplier = QStringLiteral("000050");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME) VALUES ('000050', 'NOVO')");
    t.db->exec("INSERT INTO tbServicos (Doc) VALUES ('000040')"); // typed by hand, past its counter
    // A batch whose receipts 000007 and 000008 were deleted since (the
    // counter set back by an earlier restore): its fingerprint counts.
    t.db->exec("INSERT INTO tbLotes (Impressao, Secretaria, Tipo, Recibos) VALUES ('abc', '000002', 'SERVIÇOS', "
               "'000007,000008')");

    const Backup::Restored restored = Backup::restore(t.path, copy, Noon.addSecs(60), "ADMIN");
    QCOMPARE(restored.missingReceipts, (QStringList{"000004", "000005", "000006"}));
    // (the fixture typed its department 000002 by hand, past the counter)
    QCOMPARE(restored.countersKept, (QStringList{"Forn " + supplier, "Sec 000002", "Rec 000008", "Serv 000040"}));
    QVERIFY2(Backup::describe(restored).contains("000004 a 000006"), qPrintable(Backup::describe(restored)));
    QCOMPARE(receipts(*t.db), 3);
    // The next receipt continues after the last one ever issued, never 000004 again.
    ReceiptGenerator after(*t.db);
    QCOMPARE(after.store(entryFor("000001", 30000, QDate(2026, 3, 4))).code, QStringLiteral("000009"));
    QCOMPARE(nextCode(*t.db, "Forn").toInt(), supplier.toInt() + 1);
    QCOMPARE(nextCode(*t.db, "Serv"), QStringLiteral("000041"));
    // The receipts the copy lacks are in the file kept aside.
    QCOMPARE(receipts(Database::openExisting(restored.keptAside)), 6);
}

void TstBackup::restoreKeepsTheAuditTrail()
{
    TempDatabase t;
    seedGeneration(*t.db);
    ReceiptGenerator(*t.db).store(entryFor("000001", 10000, QDate(2026, 3, 2)));
    const QString copy = Backup::write(*t.db, t.dir.filePath("copias"), Noon);
    t.db->setUser("BIA", Role::Administrator);
    ReceiptGenerator(*t.db).store(entryFor("000001", 20000, QDate(2026, 3, 3)));
    QVERIFY(ReceiptListStore::deleteReceipt(*t.db, "000001"));
    const QList<Audit::Entry> before = Audit::list(*t.db, {});
    QCOMPARE(before.size(), 3);

    Backup::restore(t.path, copy, Noon.addSecs(60), "CARLOS");
    const QList<Audit::Entry> after = Audit::list(*t.db, {});
    // Every line written after the copy is still there, in order, then the restore's own.
    QCOMPARE(after.size(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(after[i].action, before[i].action);
        QCOMPARE(after[i].detail, before[i].detail);
        QCOMPARE(after[i].user, before[i].user);
    }
    QCOMPARE(after[3].action, Audit::CopyRestored);
    QCOMPARE(after[3].user, QStringLiteral("CARLOS"));
    QVERIFY2(after[3].detail.contains("a cópia não tem os recibos 000002"), qPrintable(after[3].detail));
    QVERIFY_THROWS_EXCEPTION(DbError, t.db->exec("DELETE FROM tbAuditoria")); // still guarded
}

void TstBackup::restoreOfAnOlderStructure()
{
    // A copy made before PIS, the tax rules, roles and the audit trail is
    // brought up to date as it is put in place.
    TempDatabase t;
    addReceipts(*t.db, 2);
    const QString copy = Backup::write(*t.db, t.dir.filePath("copias"), Noon);
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "older");
        old.setDatabaseName(copy);
        QVERIFY(old.open());
        for (const char *statement : {"ALTER TABLE tbForn DROP COLUMN PIS", "ALTER TABLE tbCod DROP COLUMN MinIRRF",
                                      "ALTER TABLE tbuser DROP COLUMN Perfil", "DROP TABLE tbAuditoria",
                                      "DROP TABLE tbLotes"})
            QVERIFY2(QSqlQuery(old).exec(QString::fromLatin1(statement)), statement);
        old.close();
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase("older");
    }
    Backup::check(copy);
    Backup::restore(t.path, copy, Noon.addSecs(60), "ADMIN");
    QCOMPARE(Query(*t.db, "SELECT MinIRRF FROM tbCod").scalar().toDouble(), 10.0);
    QCOMPARE(Query(*t.db, "SELECT Perfil FROM tbuser").scalar().toString(), QStringLiteral("ADMINISTRADOR"));
    QCOMPARE(Query(*t.db, "SELECT Acao FROM tbAuditoria").scalar().toString(), Audit::CopyRestored);
    QVERIFY_THROWS_EXCEPTION(DbError, t.db->exec("DELETE FROM tbAuditoria"));
}

// A copy made before the audit trail's chain: taken, its lines kept without
// numbers, the chain starting with the restore's own line.
void TstBackup::restoreOfACopyBeforeTheChain()
{
    TempDatabase t;
    addReceipts(*t.db, 2);
    Audit::record(*t.db, Audit::RecordInserted, QStringLiteral("tbForn"), QStringLiteral("000001"), {});
    const QString copy = Backup::write(*t.db, t.dir.filePath("copias"), Noon);
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "older");
        old.setDatabaseName(copy);
        QVERIFY(old.open());
        for (const char *statement : {"DROP INDEX ixAuditoria_Seq", "ALTER TABLE tbAuditoria DROP COLUMN Seq",
                                      "ALTER TABLE tbAuditoria DROP COLUMN Hash"})
            QVERIFY2(QSqlQuery(old).exec(QString::fromLatin1(statement)), statement);
        old.close();
        old = QSqlDatabase();
        QSqlDatabase::removeDatabase("older");
    }
    Backup::check(copy);
    Backup::restore(t.path, copy, Noon.addSecs(60), "ADMIN");
    const Audit::Verification v = Audit::verify(*t.db);
    QVERIFY2(v.whole(), qPrintable(v.problem));
    QVERIFY(v.unchained >= 1);
    QVERIFY(v.chained >= 1);
    QCOMPARE(t.db->auditGuardProblems(), QStringList());
}

void TstBackup::dailyCopyOnlyOncePerDay()
{
    TempDatabase t;
    const QString folder = t.dir.filePath("Backups");
    const QString first = Backup::writeDaily(*t.db, folder, Noon.date());
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("BDRecibos-2026-03-16.sqlite"));
    addReceipts(*t.db, 1);
    QCOMPARE(Backup::writeDaily(*t.db, folder, Noon.date()), QString()); // the day's later closes
    QCOMPARE(receipts(Database::openExisting(first)), 0);
    QCOMPARE(QFileInfo(Backup::writeDaily(*t.db, folder, Noon.date().addDays(1))).fileName(),
             QStringLiteral("BDRecibos-2026-03-17.sqlite"));
}

void TstBackup::rotationKeeps30DaysAnd12Months_data()
{
    QTest::addColumn<QDate>("from"); // a copy on every working day from here...
    QTest::addColumn<QDate>("to");   // ...to here, then the day's close
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("kept");

    QStringList everyDay{"2026-03-16", "2026-03-13", "2026-03-12", "2026-03-11", "2026-03-10", "2026-03-09",
                         "2026-03-06", "2026-03-05", "2026-03-04", "2026-03-03", "2026-03-02", "2026-02-27",
                         "2026-02-26", "2026-02-25", "2026-02-24", "2026-02-23", "2026-02-20", "2026-02-19",
                         "2026-02-18", "2026-02-17", "2026-02-16", "2026-02-13", "2026-02-12", "2026-02-11",
                         "2026-02-10", "2026-02-09", "2026-02-06", "2026-02-05", "2026-02-04", "2026-02-03"};
    // The last working day of the ten months before those.
    everyDay << QStringList{"2026-01-30", "2025-12-31", "2025-11-28", "2025-10-31", "2025-09-30",
                            "2025-08-29", "2025-07-31", "2025-06-30", "2025-05-30", "2025-04-30"};
    QTest::newRow("fifteen months of working days") << QDate(2025, 1, 2) << QDate(2026, 3, 13)
                                                    << QDate(2026, 3, 16) << everyDay;

    // Closed from November to mid-March: 30 copies still, however old.
    QStringList afterHolidays{"2026-03-16"};
    for (const char *day : {"2025-10-31", "2025-10-30", "2025-10-29", "2025-10-28", "2025-10-27", "2025-10-24",
                            "2025-10-23", "2025-10-22", "2025-10-21", "2025-10-20", "2025-10-17", "2025-10-16",
                            "2025-10-15", "2025-10-14", "2025-10-13", "2025-10-10", "2025-10-09", "2025-10-08",
                            "2025-10-07", "2025-10-06", "2025-10-03", "2025-10-02", "2025-10-01", "2025-09-30",
                            "2025-09-29"})
        afterHolidays << QString::fromLatin1(day);
    afterHolidays << QStringList{"2025-09-26", "2025-09-25", "2025-09-24", "2025-09-23"} // the 30 newest
                  << QStringList{"2025-08-29", "2025-07-31", "2025-06-30", "2025-05-30", "2025-04-30",
                                 "2025-03-31", "2025-02-28", "2025-01-31"}; // 12 months with copies
    QTest::newRow("long holidays") << QDate(2025, 1, 2) << QDate(2025, 10, 31) << QDate(2026, 3, 16)
                                   << afterHolidays;
}

void TstBackup::rotationKeeps30DaysAnd12Months()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, today);
    QFETCH(QStringList, kept);
    TempDatabase t;
    const QString folder = t.dir.filePath("Backups");
    QDir().mkpath(folder);
    auto touch = [&](const QString &name) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            touch("BDRecibos-" + day.toString(Qt::ISODate) + ".sqlite");
    }
    // Never removed: copies asked for, and another database's copies.
    const QStringList others{"BDRecibos-2024-05-02-093000.sqlite", "BDRecibos2-2024-05-02.sqlite",
                             "recibos-2024-05-02.sqlite", "leia-me.txt"};
    for (const QString &name : others)
        touch(name);

    QVERIFY(!Backup::writeDaily(*t.db, folder, today).isEmpty());

    QStringList expected;
    for (const QString &day : kept)
        expected << "BDRecibos-" + day + ".sqlite";
    expected << others;
    expected.sort();
    QCOMPARE(filesIn(folder), expected);
}

QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
