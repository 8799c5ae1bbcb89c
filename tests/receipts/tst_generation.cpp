#include "data/dberror.h"
#include "generationfixture.h"
#include "reports/reportviews.h"
#include "receipts/receiptstore.h"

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
    void monthOfOneSourceAndOnePerson_data();
    void monthOfOneSourceAndOnePerson();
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
    QCOMPARE(first.extenso, QStringLiteral("TRÊS MIL REAIS")); // stored without the words' trailing blank

    const Stored second = stored(*t.db, "000002");
    QCOMPARE(second.inss, qint64(4000));
    QCOMPARE(second.irrf, qint64(29700));
    QCOMPARE(second.iss, qint64(5000));
    QCOMPARE(second.liquido, qint64(61300));
    QCOMPARE(second.hist, QStringLiteral("PINTURA"));
}

void TstGeneration::monthOfOneSourceAndOnePerson_data()
{
    // Each receipt: "department supplier kind amount [BaseInss=.. BaseIR=.. Encargos=..]";
    // each result: "Inss Irrf SestSenat Liquido". Departments 000010 and 000011
    // share a CNPJ, 000012 has another, 000013 and 000014 none; suppliers
    // 000020 and 000021 share a CPF, 000022 has another, 000023 and 000024
    // none. Services: INSS 11 % on the whole amount, all of it taxable; the
    // rules of March 2026.
    QTest::addColumn<QStringList>("receipts");
    QTest::addColumn<QStringList>("expected");
    const QStringList firstAndSecond{"932.31 1584.88 0.00 7482.81", "0.00 2750.00 0.00 7250.00"};
    const QStringList twoFirsts{"932.31 1584.88 0.00 7482.81", "932.31 1584.88 0.00 7482.81"};
    QTest::newRow("two departments, one CNPJ: one month") << QStringList{"10 20 S 10000", "11 20 S 10000"} << firstAndSecond;
    QTest::newRow("one CPF under two supplier codes: one month") << QStringList{"10 20 S 10000", "10 21 S 10000"} << firstAndSecond;
    QTest::newRow("another CNPJ is another month") << QStringList{"10 20 S 10000", "12 20 S 10000"} << twoFirsts;
    QTest::newRow("another CPF is another month") << QStringList{"10 20 S 10000", "10 22 S 10000"} << twoFirsts;
    QTest::newRow("departments without CNPJ are sources of their own") << QStringList{"13 20 S 10000", "14 20 S 10000"} << twoFirsts;
    QTest::newRow("one department without CNPJ is one source") << QStringList{"13 20 S 10000", "13 21 S 10000"} << firstAndSecond;
    QTest::newRow("suppliers without CPF are persons of their own") << QStringList{"10 23 S 10000", "10 24 S 10000"} << twoFirsts;
    QTest::newRow("cargo transport: SEST and SENAT on the INSS base")
        << QStringList{"10 20 T 5000 BaseInss=20 BaseIR=10"} << QStringList{"110.00 0.00 25.00 4865.00"};
    QTest::newRow("passenger transport")
        << QStringList{"10 20 T 10000 BaseInss=20 BaseIR=60"} << QStringList{"220.00 394.54 50.00 9335.46"};
    QTest::newRow("rent less the landlord's charges")
        << QStringList{"10 20 A 6500 Encargos=500"} << QStringList{"0.00 394.54 0.00 6105.46"};
    QTest::newRow("rent then a service of the same source and person")
        << QStringList{"10 20 A 6000", "11 21 S 10"} << QStringList{"0.00 394.54 0.00 5605.46", "1.10 0.00 0.00 8.90"};
}

void TstGeneration::monthOfOneSourceAndOnePerson()
{
    QFETCH(QStringList, receipts);
    QFETCH(QStringList, expected);
    TempDatabase t;
    const Database &db = *t.db;
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000010', 'SAUDE', '11.222.333/0001-81'), "
            "('000011', 'OBRAS', '11222333000181'), ('000012', 'FUNDO', '99.888.777/0001-00'), "
            "('000013', 'ESCOLA', NULL), ('000014', 'CRECHE', '')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000020', 'ANA', '529.982.247-25'), "
            "('000021', 'ANA LIMA', '52998224725'), ('000022', 'JOSE', '111.444.777-35'), "
            "('000023', 'PEDRO', NULL), ('000024', 'PAULO', '')");
    QList<BatchEntry> batch;
    for (const QString &r : receipts) {
        const QStringList f = r.split(u' ');
        const QString kind = f[2] == u"S" ? ReceiptKind::Servicos
                                          : f[2] == u"T" ? ReceiptKind::Transportes : ReceiptKind::AluguelDeImoveis;
        BatchEntry e = entryFor(QStringLiteral("000001"), qRound64(f[3].toDouble() * 100), QDate(2026, 3, 2 + int(batch.size())), kind);
        e.payment.payingSource = f[0].rightJustified(6, u'0');
        e.payment.beneficiary = f[1].rightJustified(6, u'0');
        e.payment.dependants = 0;
        e.payment.rates.inssBase = 100;
        e.payment.rates.inss = 11;
        e.payment.rates.iss = 0;
        for (const QString &option : f.mid(4)) {
            const double value = option.section(u'=', 1).toDouble();
            if (option.startsWith(u"BaseInss"))
                e.payment.rates.inssBase = value;
            else if (option.startsWith(u"BaseIR"))
                e.payment.rates.irBase = value;
            else
                e.payment.rentCharges = Money::fromReais(value);
        }
        batch << e;
    }
    ReceiptGenerator(db).generate(batch);

    Query q(db, "SELECT Inss, Irrf, SestSenat, Liquido, Total, Iss, CpfForn, CnpjFonte, Encargos, Forn, Secretaria "
                "FROM tbRecibos ORDER BY Cod");
    q.exec();
    QStringList got;
    int i = 0;
    while (q.next()) {
        const auto m = [&q](int c) { return Money::fromReais(q.value(c).toDouble()); };
        QCOMPARE(m(3), m(4) - m(0) - m(5) - m(1) - m(2));
        got << QStringList{MoneyFormat::plain(m(0)), MoneyFormat::plain(m(1)), MoneyFormat::plain(m(2)),
                           MoneyFormat::plain(m(3))}.join(u' ');
        // Beneficiary and source as digits, '' when there is none.
        const QString forn = q.value(9).toString(), sec = q.value(10).toString();
        QCOMPARE(q.value(6).toString(), forn <= u"000021" ? QStringLiteral("52998224725")
                                            : forn == u"000022" ? QStringLiteral("11144477735") : QString());
        QVERIFY(!q.value(6).isNull() && !q.value(7).isNull());
        QCOMPARE(q.value(7).toString(), sec <= u"000011" ? QStringLiteral("11222333000181")
                                            : sec == u"000012" ? QStringLiteral("99888777000100") : QString());
        QCOMPARE(m(8), batch[i].payment.kind == ReceiptKind::AluguelDeImoveis ? batch[i].payment.rentCharges : Money());
        ++i;
    }
    QCOMPARE(got, expected);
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
    QCOMPARE(ReceiptStore::markPrinted(*t.db, waiting + QStringList{"000099"}), QStringList{"000099"});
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
