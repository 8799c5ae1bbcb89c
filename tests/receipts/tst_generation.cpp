#include "data/dberror.h"
#include "generationfixture.h"
#include "reports/reportviews.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>

class TstGeneration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondReceiptSeesTheFirst();
    void rentWithholdsNothing();
    void batchThatFailsStoresNothing_data();
    void batchThatFailsStoresNothing();
    void stoppedBatchStoresNothing();
    void writerWaitsForAnotherProgramsLock_data();
    void writerWaitsForAnotherProgramsLock();
    void programsIssuingAtOnceShareNoCodeAndSeeEachOther();
    void waitingReceiptsArePrintedWithTheNextBatch();
    void amountInWordsIsUpperCase();
};

namespace {
struct Stored
{
    QString cod, extenso, cpf, ordenador, titulo, hist, programa, periodo, tipo;
    qint64 total, inss, irrf, iss, liquido;
    bool imprimir;
};
Stored stored(const Database &db, const QString &code)
{
    Query q(db, "SELECT Cod, Extenso, Cpf, Ordenador, Titulo, Hist, Programa, Periodo, Tipo, Total, Inss, Irrf, Iss, "
                "Liquido, Imprimir FROM tbRecibos WHERE Cod = :c");
    q.bind("c", code).exec();
    if (!q.next())
        return {};
    auto cents = [&](int i) { return Money::fromReais(q.value(i).toDouble()).cents(); };
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
            q.value(8).toString(), cents(9), cents(10), cents(11), cents(12), cents(13), q.value(14).toBool()};
}
} // namespace

void TstGeneration::secondReceiptSeesTheFirst()
{
    TempDatabase t;
    seedGeneration(*t.db);
    QList<BatchEntry> batch{entryFor("000001", 300000, QDate(2026, 3, 5)), entryFor("000002", 100000, QDate(2026, 3, 9))};
    ReceiptGenerator gen(*t.db);
    const QList<StoredReceipt> receipts = gen.generate(batch);
    QCOMPARE(receipts.size(), 2);
    QCOMPARE(receipts[0].code, QStringLiteral("000001"));
    QCOMPARE(receipts[1].code, QStringLiteral("000002"));
    QCOMPARE(receipts[1].amounts.Irrf, Money::fromCents(29700)); // what was stored, without reading it back

    const Stored first = stored(*t.db, "000001");
    QCOMPARE(first.total, qint64(300000));
    QCOMPARE(first.inss, qint64(12000));
    QCOMPARE(first.irrf, qint64(36450));
    QCOMPARE(first.iss, qint64(15000));
    QCOMPARE(first.liquido, qint64(236550));
    QVERIFY(first.imprimir);
    QCOMPARE(first.cpf, QStringLiteral("11122233344")); // the authoriser's, not the supplier's
    QCOMPARE(first.ordenador, QStringLiteral("DR. PAULO"));
    QCOMPARE(first.titulo, QStringLiteral("SECRETARIO DE SAUDE"));
    QCOMPARE(first.hist, QStringLiteral("LIMPEZA DO POSTO"));
    QCOMPARE(first.programa, QStringLiteral("000007"));
    QCOMPARE(first.periodo, QStringLiteral("REFERENTE A MARCO/2026"));
    QCOMPARE(first.tipo, QStringLiteral("SERVIÇOS"));
    QCOMPARE(first.extenso, QStringLiteral("TRES MIL REAIS "));

    const Stored second = stored(*t.db, "000002");
    QCOMPARE(second.inss, qint64(4000));
    QCOMPARE(second.irrf, qint64(29700));
    QCOMPARE(second.iss, qint64(5000));
    QCOMPARE(second.liquido, qint64(61300));
    QCOMPARE(second.hist, QStringLiteral("PINTURA"));
}

void TstGeneration::rentWithholdsNothing()
{
    TempDatabase t;
    seedGeneration(*t.db);
    QList<BatchEntry> batch{entryFor("000001", 250050, QDate(2026, 3, 5), ReceiptKind::AluguelDeImoveis)};
    ReceiptGenerator(*t.db).generate(batch);
    const Stored r = stored(*t.db, "000001");
    QCOMPARE(r.inss + r.iss + r.irrf, qint64(0));
    QCOMPARE(r.liquido, r.total);
    QCOMPARE(r.tipo, QStringLiteral("ALUGUEL DE IMÓVEIS"));
}

void TstGeneration::batchThatFailsStoresNothing_data()
{
    QTest::addColumn<QString>("setup");   // statement run before the batch
    QTest::addColumn<qint64>("thirdCents");
    QTest::newRow("third amount cannot be written in words") << QString() << qint64(100000000000);
    QTest::newRow("counter runs out on the third") << "UPDATE tbCod SET Rec = '999997'" << qint64(100000);
}

void TstGeneration::batchThatFailsStoresNothing()
{
    QFETCH(QString, setup);
    QFETCH(qint64, thirdCents);
    TempDatabase t;
    seedGeneration(*t.db);
    if (!setup.isEmpty())
        t.db->exec(setup);
    const QString counterBefore = Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString();
    const QList<BatchEntry> batch{entryFor("000001", 300000, QDate(2026, 3, 5)),
                                  entryFor("000002", 100000, QDate(2026, 3, 9)),
                                  entryFor("000002", thirdCents, QDate(2026, 3, 9))};
    ReceiptGenerator gen(*t.db);
    QVERIFY_THROWS_EXCEPTION(DbError, gen.generate(batch));
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
    QCOMPARE(Query(*t.db, "SELECT Rec FROM tbCod").scalar().toString(), counterBefore);

    // Fixed and run again: each receipt once, the second still sees the first.
    t.db->exec("UPDATE tbCod SET Rec = '000000'");
    QCOMPARE(gen.generate(batch.mid(0, 2)).size(), 2);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 2);
    QCOMPARE(stored(*t.db, "000002").irrf, qint64(29700));
}

void TstGeneration::stoppedBatchStoresNothing()
{
    TempDatabase t;
    seedGeneration(*t.db);
    const QList<BatchEntry> batch{entryFor("000001", 300000, QDate(2026, 3, 5)),
                                  entryFor("000002", 100000, QDate(2026, 3, 9))};
    const auto stopAfterFirst = [](int done, int) { return done < 1; };
    QVERIFY(ReceiptGenerator(*t.db).generate(batch, stopAfterFirst).isEmpty());
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
}

namespace {
// Another program's write transaction on the same file, held for a while.
class LockHolder : public QThread
{
public:
    LockHolder(QString path, int holdMs) : m_path(std::move(path)), m_holdMs(holdMs) {}
    QSemaphore locked;

protected:
    void run() override
    {
        const Database other = Database::openExisting(m_path);
        Transaction tx(other);
        other.exec("UPDATE tbCod SET Dep = Dep");
        locked.release();
        msleep(m_holdMs);
        tx.commit();
    }

private:
    QString m_path;
    int m_holdMs;
};
} // namespace

void TstGeneration::writerWaitsForAnotherProgramsLock_data()
{
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("stores");
    QTest::newRow("lock released within the wait") << 10000 << true;
    QTest::newRow("lock held longer than the wait") << 300 << false;
}

void TstGeneration::writerWaitsForAnotherProgramsLock()
{
    QFETCH(int, waitMs);
    QFETCH(bool, stores);
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->setBusyTimeout(waitMs);
    // A read first, as a window would have done: it must not keep the
    // generator from waiting.
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbSec").scalar().toInt(), 1);

    QElapsedTimer clock;
    clock.start();
    LockHolder holder(t.path, 1500);
    holder.start();
    holder.locked.acquire();
    ReceiptGenerator gen(*t.db);
    if (stores) {
        const StoredReceipt r = gen.store(entryFor("000001", 300000, QDate(2026, 3, 5)));
        QVERIFY(clock.elapsed() >= 1400); // it waited for the other program, instead of failing
        QCOMPARE(r.code, QStringLiteral("000001"));
    } else {
        try {
            gen.store(entryFor("000001", 300000, QDate(2026, 3, 5)));
            QFAIL("stored while another program held the lock");
        } catch (const DbError &error) {
            QCOMPARE(error.kind(), DbError::Kind::Busy);
            QCOMPARE(error.message(), QStringLiteral("O banco de dados está ocupado por outro usuário. Tente novamente."));
        }
    }
    holder.wait();
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), stores ? 1 : 0);
}

namespace {
class Issuer : public QThread
{
public:
    Issuer(QString path, QList<BatchEntry> entries) : m_path(std::move(path)), m_entries(std::move(entries)) {}
    QStringList codes;
    QString error;

protected:
    void run() override
    {
        try {
            const Database db = Database::openExisting(m_path);
            ReceiptGenerator gen(db);
            for (const BatchEntry &e : std::as_const(m_entries))
                codes << gen.store(e).code;
        } catch (const DbError &e) {
            error = e.message();
        }
    }

private:
    QString m_path;
    QList<BatchEntry> m_entries;
};
} // namespace

void TstGeneration::programsIssuingAtOnceShareNoCodeAndSeeEachOther()
{
    TempDatabase t;
    seedGeneration(*t.db);
    // Each receipt alone would withhold 40.00 of INSS; the month's ceiling is 300.00.
    QList<BatchEntry> entries;
    for (int i = 0; i < 15; ++i)
        entries << entryFor(i % 2 ? "000002" : "000001", 100000, QDate(2026, 3, 1 + i));
    Issuer a(t.path, entries);
    Issuer b(t.path, entries);
    a.start();
    b.start();
    QVERIFY(a.wait(60000) && b.wait(60000));
    QVERIFY2(a.error.isEmpty() && b.error.isEmpty(), qPrintable(a.error + b.error));
    const QStringList all = a.codes + b.codes;
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 30);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 30);
    QCOMPARE(Money::fromReais(Query(*t.db, "SELECT sum(Inss) FROM tbRecibos").scalar().toDouble()),
             Money::fromCents(30000));
}

void TstGeneration::waitingReceiptsArePrintedWithTheNextBatch()
{
    TempDatabase t;
    seedGeneration(*t.db);
    ReceiptGenerator gen(*t.db);
    const QList<BatchEntry> first{entryFor("000001", 10000, QDate(2026, 3, 5))};
    gen.generate(first); // its print run failed: still waiting
    const QList<BatchEntry> second{entryFor("000002", 20000, QDate(2026, 3, 6))};
    gen.generate(second);
    const QStringList waiting = ReportViews::waitingReceipts(*t.db).codes();
    QCOMPARE(waiting, (QStringList{"000001", "000002"}));
    QCOMPARE(ReceiptGenerator::markPrinted(*t.db, waiting + QStringList{"000099"}), QStringList{"000099"});
    QVERIFY(ReportViews::waitingReceipts(*t.db).codes().isEmpty());
    QVERIFY(!stored(*t.db, "000001").imprimir);
}

void TstGeneration::amountInWordsIsUpperCase()
{
    TempDatabase t;
    seedGeneration(*t.db);
    QList<BatchEntry> batch{entryFor("000001", 150, QDate(2026, 3, 5))};
    ReceiptGenerator(*t.db).generate(batch);
    QCOMPARE(stored(*t.db, "000001").extenso, QStringLiteral("UM REAL E CINQUENTA CENTAVOS"));
}

QTEST_GUILESS_MAIN(TstGeneration)
#include "tst_generation.moc"
