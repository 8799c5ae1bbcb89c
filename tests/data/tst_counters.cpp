#include "data/counters.h"
#include "data/dberror.h"
#include "data/query.h"
#include "support/testsupport.h"

#include <QSet>
#include <QTest>
#include <QThread>

class TstCounters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takesNextPaddedCode_data();
    void takesNextPaddedCode();
    void departmentsAndClassificationsShareOneSequence();
    void brokenCounterRefuses_data();
    void brokenCounterRefuses();
    void unknownCounterRefuses();
    void lastCodeRefusesInsteadOfSevenDigits();
    void twoConnectionsNeverGetTheSameCode();
};

namespace {
void setCounter(const Database &db, const QString &column, const QVariant &value)
{
    Query(db, QStringLiteral("UPDATE tbCod SET %1 = :v").arg(column)).bind("v", value).exec();
}
QString counter(const Database &db, const QString &column)
{
    return Query(db, QStringLiteral("SELECT %1 FROM tbCod").arg(column)).scalar().toString();
}
} // namespace

void TstCounters::takesNextPaddedCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded counter") << "Forn" << "000041" << "000042";
    QTest::newRow("counter typed without zeros") << "Serv" << "41" << "000042";
    QTest::newRow("hand-typed 7") << "rec" << "7" << "000008";
    QTest::newRow("zero counter gives first code") << "REC" << "000000" << "000001";
    QTest::newRow("bracket counter") << "tbir" << "000005" << "000006";
}

void TstCounters::takesNextPaddedCode()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    TempDatabase t;
    setCounter(*t.db, name, stored);
    QCOMPARE(nextCode(*t.db, name), expected);
    QCOMPARE(counter(*t.db, name), expected);
}

void TstCounters::departmentsAndClassificationsShareOneSequence()
{
    TempDatabase t;
    const QString department = nextCode(*t.db, "sec");
    const QString classification = nextCode(*t.db, "sec");
    QCOMPARE(department, QStringLiteral("000002")); // 000001 is the classification GERAL
    QCOMPARE(classification, QStringLiteral("000003"));
}

void TstCounters::brokenCounterRefuses_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("null") << QVariant();
    QTest::newRow("empty") << QVariant(QStringLiteral(""));
    QTest::newRow("not a number") << QVariant(QStringLiteral("12A"));
}

void TstCounters::brokenCounterRefuses()
{
    QFETCH(QVariant, stored);
    TempDatabase t;
    setCounter(*t.db, "Forn", stored);
    setCounter(*t.db, "tbir", stored);
    QVERIFY_THROWS_EXCEPTION(DbError, nextCode(*t.db, "Forn"));
    // The bracket window's variant swallows the failure and hands out no code.
    QCOMPARE(nextCode(*t.db, "tbir", CodeFailure::Ignore), QString());
    const QVariant after = Query(*t.db, "SELECT Forn FROM tbCod").scalar();
    QCOMPARE(after.isNull(), stored.isNull());
    QCOMPARE(after.toString(), stored.toString());
}

void TstCounters::unknownCounterRefuses()
{
    TempDatabase t;
    QVERIFY_THROWS_EXCEPTION(DbError, nextCode(*t.db, "Inss")); // a parameter, not a counter
    QVERIFY_THROWS_EXCEPTION(DbError, nextCode(*t.db, "nada"));
    Query(*t.db, "DELETE FROM tbCod").exec();
    QVERIFY_THROWS_EXCEPTION(DbError, nextCode(*t.db, "Forn"));
}

void TstCounters::lastCodeRefusesInsteadOfSevenDigits()
{
    TempDatabase t;
    setCounter(*t.db, "Rec", "999998");
    QCOMPARE(nextCode(*t.db, "Rec"), QStringLiteral("999999"));
    try {
        nextCode(*t.db, "Rec");
        QFAIL("handed out a seven-digit code");
    } catch (const DbError &error) {
        QVERIFY(error.message().contains("999999"));
    }
    QCOMPARE(counter(*t.db, "Rec"), QStringLiteral("999999"));
}

void TstCounters::twoConnectionsNeverGetTheSameCode()
{
    TempDatabase t;
    constexpr int PerThread = 150;
    QStringList codes[2];
    QThread *threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = QThread::create([&, i] {
            Database own = t.reopen(); // each thread its own connection
            for (int n = 0; n < PerThread; ++n)
                codes[i] << nextCode(own, "rec");
        });
        threads[i]->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(120000));
        delete thread;
    }
    QSet<QString> all;
    for (const QStringList &list : codes) {
        QCOMPARE(list.size(), PerThread);
        for (const QString &c : list)
            all.insert(c);
    }
    QCOMPARE(all.size(), 2 * PerThread);
    QCOMPARE(counter(*t.db, "Rec"), QStringLiteral("%1").arg(2 * PerThread, 6, 10, QLatin1Char('0')));
}

QTEST_GUILESS_MAIN(TstCounters)
#include "tst_counters.moc"
