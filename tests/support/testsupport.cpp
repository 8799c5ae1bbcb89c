#include "testsupport.h"

#include "data/query.h"
#include "data/table.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QTest>
#include <QUrl>

bool onServer()
{
    return qEnvironmentVariable("ZELVARIN_TEST_ENGINE") == QStringLiteral("postgresql");
}

namespace {
QString serverAddress()
{
    const QString address = qEnvironmentVariable("ZELVARIN_TEST_POSTGRES");
    if (address.isEmpty())
        qFatal("ZELVARIN_TEST_POSTGRES is not set: run the PostgreSQL suites through ./test.sh, or start a server "
               "with scripts/with-postgres.sh ctest");
    return address;
}

// The address of database `name` on the test server.
QString addressOf(const QString &name)
{
    QUrl url(serverAddress());
    url.setPath(u'/' + name);
    return url.toString();
}
} // namespace

QString newServerDatabase()
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("zt_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                             .arg(counter.fetchAndAddRelaxed(1));
    Database admin = Database::connect(serverAddress());
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    return addressOf(name);
}

void dropServerDatabase(const QString &address)
{
    const QString name = QUrl(address).path().mid(1);
    Database admin = Database::connect(serverAddress());
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

TempDatabase::TempDatabase()
    : path(onServer() ? newServerDatabase() : dir.filePath(QStringLiteral("BDRecibos.sqlite")))
{
    db = std::make_unique<Database>(Database::create(path));
    // Past the first login: ADMIN keeps the initial password without being
    // made to change it (the tests of the first login make their own).
    db->exec(QStringLiteral("UPDATE tbuser SET TrocarSenha = 0"));
}

TempDatabase::~TempDatabase()
{
    db.reset();
    if (onServer()) {
        try {
            dropServerDatabase(path);
        } catch (...) {
        }
    }
}

QStringList resultNames(QStringList names)
{
    if (onServer())
        for (QString &name : names)
            name = name.toLower();
    return names;
}

void refuseInDatabase(const Database &db, const QString &table, const QString &event, const QString &message)
{
    const QString name = QStringLiteral("refuse_%1_%2").arg(TableNames::fromFileName(table), event).toLower();
    if (db.isServer()) {
        db.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '%2'; "
                               "END $$")
                    .arg(name, message));
        db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(name, event, TableNames::fromFileName(table)));
    } else {
        db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                    .arg(name, event, TableNames::fromFileName(table), message));
    }
}

void switchOffTaxRules(const Database &db)
{
    db.exec(QStringLiteral("UPDATE tbVigencias SET InssMes = 0, DescSimp = 0, RedIsento = 0, RedLimite = 0, RedA = 0, "
                           "RedB = 0, RedMax = 0, MinIRRF = 0"));
}

void setTaxParameters(const Database &db, const QString &assignments)
{
    static const QStringList known{"Inss", "Dep", "InssMes", "DescSimp", "RedIsento", "RedLimite", "RedA", "RedB",
                                   "RedMax", "MinIRRF", "Sest", "Senat", "SestTeto"};
    for (const QString &a : assignments.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = a.section(u'=', 0, 0);
        if (!known.contains(name))
            qFatal("unknown tax parameter %s", qPrintable(name));
        Query(db, QStringLiteral("UPDATE tbVigencias SET %1 = :v").arg(name)).bind("v", a.section(u'=', 1).toDouble()).exec();
    }
}

void useOneRuleSet(const Database &db)
{
    Transaction tx(db);
    const QString latest = Query(db, QStringLiteral("SELECT MAX(Desde) FROM tbVigencias")).scalar().toString();
    Query(db, QStringLiteral("DELETE FROM tbIR WHERE Vigencia <> :d")).bind("d", latest).exec();
    Query(db, QStringLiteral("DELETE FROM tbVigencias WHERE Desde <> :d")).bind("d", latest).exec();
    db.exec(QStringLiteral("UPDATE tbIR SET Vigencia = '1900-01-01'"));
    db.exec(QStringLiteral("UPDATE tbVigencias SET Desde = '1900-01-01'"));
    tx.commit();
}

Prompter::Answer ScriptedPrompter::showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons)
{
    boxes.append({caption, text, icon, buttons});
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
}

void ScriptedPrompter::showError(const QString &text, const QString &details)
{
    showError(text);
    boxes.last().details = details;
}

bool ScriptedPrompter::inputQuery(const QString &, const QString &prompt, QString &value)
{
    prompts.append(prompt);
    if (inputs.isEmpty())
        return false;
    value = inputs.takeFirst();
    return true;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Box &b : boxes)
        out << b.text;
    return out;
}

QString sourceDir()
{
    return qEnvironmentVariable("ZELVARIN_SOURCE_DIR");
}
