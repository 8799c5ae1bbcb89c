/*
 * Checks that ReportStore::transportSuppliers keeps only TRANSPORTES receipts dated within the
 * period and groups them by supplier. Suppliers come in name order, and each supplier's receipts
 * come by date and then by code, with the total, INSS and IRRF summed per supplier. The filter is
 * given as period start, period end, department code and supplier code, and an empty code means no
 * restriction. The seed data mixes types, dates, departments and insertion order so that each rule
 * shows in the result.
 */
#include "data/query.h"
#include "reports/transportir.h"
#include "support/testsupport.h"
#include "reports/reportstore.h"

#include <QTest>

class TstTransportIr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupsOrdersAndSubtotals();
    void filters_data();
    void filters();
};

namespace {
// MARCOS's only receipt falls after the period, ALICE also has a SERVIÇOS receipt, and ZECA has
// one February receipt plus several on one day spread over two departments.
void seed(const Database &db)
{
    db.exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000001', 'ZECA', '2'), ('000002', 'ALICE', '0'),"
            "('000003', 'MARCOS', '1')");
    // Three receipts of ZECA on 20/03, stored out of their codes' order.
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Irrf, Liquido) VALUES "
            "('000009', '000001', '000101', '2026-03-20', 'TRANSPORTES', 100.10, 11.01, 1.10, 87.99),"
            "('000002', '000001', '000102', '2026-03-01', 'TRANSPORTES', 200.20, 22.02, 2.20, 175.98),"
            "('000003', '000002', '000101', '2026-03-31', 'TRANSPORTES', 50.00, 5.50, 0, 44.50),"
            "('000004', '000002', '000101', '2026-03-15', 'SERVIÇOS', 999.00, 0, 0, 999.00),"
            "('000005', '000003', '000101', '2026-04-01', 'TRANSPORTES', 10.00, 0, 0, 10.00),"
            "('000006', '000001', '000101', '2026-02-28', 'TRANSPORTES', 10.00, 0, 0, 10.00),"
            "('000001', '000001', '000101', '2026-03-20', 'TRANSPORTES', 1.00, 0, 0, 1.00),"
            "('000007', '000001', '000102', '2026-03-20', 'TRANSPORTES', 2.00, 0, 0, 2.00)");
}

// Flattens the result into "name code" entries in report order, so a single comparison checks
// grouping and ordering together.
QStringList codes(const QList<TransportIr::Supplier> &suppliers)
{
    QStringList out;
    for (const auto &s : suppliers) {
        for (const auto &r : s.receipts)
            out << s.nome + u' ' + r.cod;
    }
    return out;
}
} // namespace

void TstTransportIr::groupsOrdersAndSubtotals()
{
    TempDatabase t;
    seed(*t.db);
    const auto suppliers = ReportStore::transportSuppliers(*t.db, {QDate(2026, 3, 1), QDate(2026, 3, 31), {}, {}});
    QCOMPARE(suppliers.size(), 2); // MARCOS only outside the period
    QCOMPARE(suppliers[0].nome, QStringLiteral("ALICE"));
    QCOMPARE(suppliers[0].receipts.size(), 1); // the service receipt is not listed
    QCOMPARE(suppliers[1].nome, QStringLiteral("ZECA"));
    QCOMPARE(suppliers[1].dep, QStringLiteral("2"));
    // The receipt on the period's first day is included.
    QCOMPARE(suppliers[1].receipts[0].data, QDate(2026, 3, 1)); // by date, limit included
    // One day's receipts in the order issued, on every engine.
    QCOMPARE(codes(suppliers), (QStringList{"ALICE 000003", "ZECA 000002", "ZECA 000001", "ZECA 000007", "ZECA 000009"}));
    // Only ZECA's in-period receipts are summed: 200.20 + 100.10 + 1.00 + 2.00 = 303.30, that is
    // 30330 cents.
    QCOMPARE(suppliers[1].total.cents(), qint64(30330));
    // INSS is 22.02 + 11.01 + 0 + 0 = 33.03, and IRRF is 2.20 + 1.10 = 3.30.
    QCOMPARE(suppliers[1].inss.cents(), qint64(3303));
    QCOMPARE(suppliers[1].irrf.cents(), qint64(330));
    // A period holding no receipts gives an empty list.
    QVERIFY(ReportStore::transportSuppliers(*t.db, {QDate(2025, 1, 1), QDate(2025, 12, 31), {}, {}}).isEmpty());
}

void TstTransportIr::filters_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QStringList>("listed");
    // Department 000102 holds only ZECA's 000002 and 000007 within the period.
    QTest::newRow("a department") << "000102" << QString() << QStringList{"ZECA 000002", "ZECA 000007"};
    QTest::newRow("a supplier") << QString() << "000002" << QStringList{"ALICE 000003"};
    // For department 000101 and supplier 000001, February's 000006 is outside the period, leaving
    // 000001 before 000009 by code on the same day.
    QTest::newRow("both") << "000101" << "000001" << QStringList{"ZECA 000001", "ZECA 000009"};
    // ALICE has no receipts in department 000102, so the two filters together leave nothing.
    QTest::newRow("nothing in common") << "000102" << "000002" << QStringList{};
}

void TstTransportIr::filters()
{
    QFETCH(QString, department);
    QFETCH(QString, supplier);
    QFETCH(QStringList, listed);
    TempDatabase t;
    seed(*t.db);
    QCOMPARE(codes(ReportStore::transportSuppliers(*t.db, {QDate(2026, 3, 1), QDate(2026, 3, 31), department, supplier})), listed);
}

QTEST_GUILESS_MAIN(TstTransportIr)
#include "tst_transportir.moc"
