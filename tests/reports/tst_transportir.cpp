#include "data/query.h"
#include "reports/transportir.h"
#include "support/testsupport.h"

#include <QTest>

class TstTransportIr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupsOrdersAndSubtotals();
    void emptyPeriod();
};

namespace {
void seed(const Database &db)
{
    db.exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000001', 'ZECA', '2'), ('000002', 'ALICE', '0'),"
            "('000003', 'MARCOS', '1')");
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Data, Tipo, Total, Inss, Irrf, Liquido) VALUES "
            "('000001', '000001', '2026-03-20', 'TRANSPORTES', 100.10, 11.01, 1.10, 87.99),"
            "('000002', '000001', '2026-03-01', 'TRANSPORTES', 200.20, 22.02, 2.20, 175.98),"
            "('000003', '000002', '2026-03-31', 'TRANSPORTES', 50.00, 5.50, 0, 44.50),"
            "('000004', '000002', '2026-03-15', 'SERVIÇOS', 999.00, 0, 0, 999.00),"
            "('000005', '000003', '2026-04-01', 'TRANSPORTES', 10.00, 0, 0, 10.00),"
            "('000006', '000001', '2026-02-28', 'TRANSPORTES', 10.00, 0, 0, 10.00)");
}
} // namespace

void TstTransportIr::groupsOrdersAndSubtotals()
{
    TempDatabase t;
    seed(*t.db);
    const auto suppliers = TransportIr::load(*t.db, QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(suppliers.size(), 2); // MARCOS only outside the period
    QCOMPARE(suppliers[0].nome, QStringLiteral("ALICE"));
    QCOMPARE(suppliers[0].receipts.size(), 1); // the service receipt is not listed
    QCOMPARE(suppliers[1].nome, QStringLiteral("ZECA"));
    QCOMPARE(suppliers[1].dep, QStringLiteral("2"));
    QCOMPARE(suppliers[1].receipts.size(), 2);
    QCOMPARE(suppliers[1].receipts[0].data, QDate(2026, 3, 1)); // by date, limit included
    QCOMPARE(suppliers[1].receipts[1].data, QDate(2026, 3, 20));
    QCOMPARE(suppliers[1].total.cents(), qint64(30030));
    QCOMPARE(suppliers[1].inss.cents(), qint64(3303));
    QCOMPARE(suppliers[1].irrf.cents(), qint64(330));
}

void TstTransportIr::emptyPeriod()
{
    TempDatabase t;
    seed(*t.db);
    QVERIFY(TransportIr::load(*t.db, QDate(2025, 1, 1), QDate(2025, 12, 31)).isEmpty());
}

QTEST_GUILESS_MAIN(TstTransportIr)
#include "tst_transportir.moc"
