#include "data/dberror.h"
#include "generationfixture.h"
#include "reports/reportviews.h"

#include <QTest>

class TstGeneration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondReceiptSeesTheFirst();
    void rentWithholdsNothing();
    void failedEntryStaysInTheListAndIsNotStoredTwice();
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
    const QStringList codes = gen.generate(batch);
    QCOMPARE(codes, (QStringList{"000001", "000002"}));
    QVERIFY(batch.isEmpty());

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

void TstGeneration::failedEntryStaysInTheListAndIsNotStoredTwice()
{
    TempDatabase t;
    seedGeneration(*t.db);
    QList<BatchEntry> batch{entryFor("000001", 300000, QDate(2026, 3, 5)),
                            entryFor("000002", 100000000000, QDate(2026, 3, 9)), // too large for words
                            entryFor("000002", 100000, QDate(2026, 3, 9))};
    ReceiptGenerator gen(*t.db);
    QVERIFY_THROWS_EXCEPTION(DbError, gen.generate(batch));
    QCOMPARE(batch.size(), 2); // the stored one left the list
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 1);

    batch.removeFirst(); // the user fixes the list and presses again
    QCOMPARE(gen.generate(batch), QStringList{"000002"});
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 2);
    QCOMPARE(stored(*t.db, "000002").irrf, qint64(29700)); // still sees the first
}

void TstGeneration::waitingReceiptsArePrintedWithTheNextBatch()
{
    TempDatabase t;
    seedGeneration(*t.db);
    ReceiptGenerator gen(*t.db);
    QList<BatchEntry> first{entryFor("000001", 10000, QDate(2026, 3, 5))};
    gen.generate(first); // its print run failed: still waiting
    QList<BatchEntry> second{entryFor("000002", 20000, QDate(2026, 3, 6))};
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
