#include "data/query.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "taxes/taxcalculator.h"
#include "support/testsupport.h"
#include "receipts/receiptstore.h"

#include <QTest>

// The IRRF rules on top of the table: month INSS, simplified discount, the
// 2026 reduction, the minimum and the net that never goes negative. Single
// receipts are computed on values (the law's rule sets and the month's sums);
// the rows marked `stored`, and every month of receipts, also run end to end
// on a new database, that is with the values in force in 2026
// (INSS ceiling 932.31, 189.59 per dependant, the table from May 2025,
// InssMes 1, DescSimp 607.20, RedIsento 5000.00, RedLimite 7350.00,
// RedA 978.62, RedB 0.133145, MinIRRF 10.00), changed only where a row says
// so. The service: 11 % INSS on the whole amount, ISS 0, all of it taxable;
// a supplier without dependants.

namespace {

const QString Off = QStringLiteral("InssMes=0 DescSimp=0 RedIsento=0 RedLimite=0 RedA=0 RedB=0 MinIRRF=0");

Money money(const QString &text)
{
    Money m;
    if (!Money::parse(text, &m))
        qFatal("bad amount %s", qPrintable(text));
    return m;
}

struct Single
{
    QString parameters{};
    // earlier receipts of the month, "kind Total Inss Irrf" (kind S or A for rent), all taxable
    QStringList earlier{};
    QString valor;
    int dep = 0;
    double baseInss = 100;
    double iss = 0;
    QString tipo = ReceiptKind::Servicos;
    QString encargos{};
    QString inss;
    QString irrf;
    QString liquido;
    bool stored = false; // also computed from a database holding the earlier receipts
};

struct Month
{
    QString parameters{};
    // the batch in order: "7000.00", or "A:8000.00" for a rent receipt
    QStringList receipts;
    QStringList expected; // "Inss Irrf" of each
};

// The law's rule sets with the row's assignments made in every set, as
// setTaxParameters makes them in a database.
TaxRuleSets lawWith(const QString &assignments)
{
    QVector<TaxRuleSet> sets = TaxRuleSets::law().sets();
    for (const QString &a : assignments.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = a.section(u'=', 0, 0);
        const Decimal value = Decimal::fromDouble(a.section(u'=', 1).toDouble());
        for (TaxRuleSet &set : sets) {
            TaxParameters &p = set.parameters;
            const QHash<QString, Decimal *> fields{
                {"Inss", &p.inssCeiling},       {"Dep", &p.dependantDeduction}, {"DescSimp", &p.simplifiedDiscount},
                {"RedIsento", &p.reductionExempt}, {"RedLimite", &p.reductionLimit}, {"RedA", &p.reductionA},
                {"RedB", &p.reductionB},        {"RedMax", &p.reductionMax},    {"MinIRRF", &p.minimumIrrf},
                {"Sest", &p.sest},              {"Senat", &p.senat}};
            if (name == QLatin1String("InssMes"))
                p.monthInss = !value.isZero();
            else if (name == QLatin1String("SestTeto"))
                p.sestWithinCeiling = !value.isZero();
            else if (Decimal *field = fields.value(name))
                *field = value;
            else
                qFatal("unknown tax parameter %s", qPrintable(name));
        }
    }
    return TaxRuleSets(sets);
}

} // namespace

Q_DECLARE_METATYPE(Single)
Q_DECLARE_METATYPE(Month)

class TstTaxRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneReceipt_data();
    void oneReceipt();
    void monthOfReceipts_data();
    void monthOfReceipts();
};

void TstTaxRules::oneReceipt_data()
{
    QTest::addColumn<Single>("s");
    const QString rent = QStringLiteral("A 8000.00 0 0");

    // The published examples, first receipt of the month.
    QTest::newRow("published 4,000.00: exempt")
        << Single{.valor = "4000.00", .inss = "440.00", .irrf = "0.00", .liquido = "3560.00"};
    QTest::newRow("published 5,000.00: exempt")
        << Single{.valor = "5000.00", .inss = "550.00", .irrf = "0.00", .liquido = "4450.00"};
    QTest::newRow("published 6,000.00: reduced")
        << Single{.valor = "6000.00", .inss = "660.00", .irrf = "380.02", .liquido = "4959.98", .stored = true};
    QTest::newRow("published 8,000.00: above the limit, table only")
        << Single{.valor = "8000.00", .inss = "880.00", .irrf = "1049.27", .liquido = "6070.73"};
    QTest::newRow("Receita example 4: 562.63 less 179.75")
        << Single{.parameters = "Inss=649.60", .valor = "6000.00", .inss = "649.60", .irrf = "382.88", .liquido = "4967.52", .stored = true};
    QTest::newRow("example 4 with RedLimite 0: the table's 562.63")
        << Single{.parameters = "Inss=649.60 RedLimite=0", .valor = "6000.00", .inss = "649.60", .irrf = "562.63",
                  .liquido = "4787.77"};

    // Borders of the reduction.
    // The reduction is "up to 312.89": 466.27 by the table less 312.89.
    QTest::newRow("5,000.00 without discount or INSS: reduced by 312.89, not exempt")
        << Single{.parameters = "DescSimp=0", .valor = "5000.00", .baseInss = 0, .inss = "0.00", .irrf = "153.38",
                  .liquido = "4846.62"};
    QTest::newRow("5,000.00 with RedMax 0: the whole tax")
        << Single{.parameters = "DescSimp=0 RedMax=0", .valor = "5000.00", .baseInss = 0, .inss = "0.00",
                  .irrf = "0.00", .liquido = "5000.00"};
    QTest::newRow("5,000.01 without discount or INSS: reduced, not exempt")
        << Single{.parameters = "DescSimp=0", .valor = "5000.01", .baseInss = 0, .inss = "0.00", .irrf = "153.38",
                  .liquido = "4846.63"};
    QTest::newRow("5,000.01 with the discount: the reduction takes it all")
        << Single{.valor = "5000.01", .inss = "550.00", .irrf = "0.00", .liquido = "4450.01"};
    QTest::newRow("7,350.00: on the limit, reduced by 0.00425")
        << Single{.valor = "7350.00", .inss = "808.50", .irrf = "890.18", .liquido = "5651.32"};
    QTest::newRow("7,350.01: past the limit")
        << Single{.valor = "7350.01", .inss = "808.50", .irrf = "890.19", .liquido = "5651.32"};
    QTest::newRow("income on a lower limit is reduced")
        << Single{.parameters = "RedLimite=7000", .valor = "7000.00", .inss = "770.00", .irrf = "757.92",
                  .liquido = "5472.08"};
    QTest::newRow("one centavo past a lower limit is not")
        << Single{.parameters = "RedLimite=7000", .valor = "7000.01", .inss = "770.00", .irrf = "804.52",
                  .liquido = "5425.49"};

    // The minimum.
    QTest::newRow("an IRRF of exactly 10.00 is not withheld")
        << Single{.valor = "5027.93", .inss = "553.07", .irrf = "0.00", .liquido = "4474.86"};
    QTest::newRow("10.01 is withheld")
        << Single{.valor = "5027.95", .inss = "553.07", .irrf = "10.01", .liquido = "4464.87"};
    QTest::newRow("10.00 is withheld with MinIRRF 0")
        << Single{.parameters = "MinIRRF=0", .valor = "5027.93", .inss = "553.07", .irrf = "10.00", .liquido = "4464.86"};

    // Simplified discount against INSS and dependants.
    QTest::newRow("discount above three dependants")
        << Single{.valor = "6000.00", .dep = 3, .baseInss = 0, .inss = "0.00", .irrf = "394.54", .liquido = "5605.46"};
    QTest::newRow("four dependants above the discount")
        << Single{.valor = "6000.00", .dep = 4, .baseInss = 0, .inss = "0.00", .irrf = "352.97", .liquido = "5647.03"};
    QTest::newRow("discount above INSS: 8,000.00 with a 607.20 discount")
        << Single{.parameters = "Inss=500", .valor = "8000.00", .inss = "500.00", .irrf = "1124.29", .liquido = "6375.71"};

    QTest::newRow("every rule at zero: table less INSS and dependants")
        << Single{.parameters = Off, .valor = "6000.00", .dep = 1, .inss = "660.00", .irrf = "507.63", .liquido = "4832.37"};

    // Rent and the net.
    QTest::newRow("rent withholds IRRF on the table, no INSS or ISS")
        << Single{.valor = "8000.00", .iss = 5, .tipo = ReceiptKind::AluguelDeImoveis, .inss = "0.00", .irrf = "1124.29",
                  .liquido = "6875.71"};
    QTest::newRow("rent 6,000.00: reduced like any income")
        << Single{.valor = "6000.00", .tipo = ReceiptKind::AluguelDeImoveis, .inss = "0.00", .irrf = "394.54",
                  .liquido = "5605.46"};
    QTest::newRow("rent less the landlord's charges")
        << Single{.valor = "6500.00", .tipo = ReceiptKind::AluguelDeImoveis, .encargos = "500.00", .inss = "0.00",
                  .irrf = "394.54", .liquido = "6105.46", .stored = true};
    QTest::newRow("charges above the rent leave no base")
        << Single{.valor = "3000.00", .tipo = ReceiptKind::AluguelDeImoveis, .encargos = "3500.00", .inss = "0.00",
                  .irrf = "0.00", .liquido = "3000.00"};
    // The month's tax (1,124.29) is cut to what the amount has, 0.01, and
    // that is under the minimum.
    QTest::newRow("a centavo after an old rent that withheld nothing: capped, then waived")
        << Single{.earlier = {rent}, .valor = "0.01", .inss = "0.00", .irrf = "0.00", .liquido = "0.01"};
    QTest::newRow("10.00 after an old rent: 8.90 capped, then waived")
        << Single{.earlier = {rent}, .valor = "10.00", .inss = "1.10", .irrf = "0.00", .liquido = "8.90", .stored = true};
    QTest::newRow("a centavo after rent with every rule at zero")
        << Single{.parameters = Off, .earlier = {rent}, .valor = "0.01", .inss = "0.00", .irrf = "0.01", .liquido = "0.00"};
    QTest::newRow("the net limit leaves INSS and ISS whole")
        << Single{.earlier = {rent}, .valor = "100.00", .iss = 5, .inss = "11.00", .irrf = "84.00", .liquido = "0.00"};
    QTest::newRow("month INSS of an earlier receipt is deducted")
        << Single{.earlier = {"S 3000.00 330.00 0"}, .valor = "3000.00", .inss = "330.00", .irrf = "380.02",
                  .liquido = "2289.98"};
}

void TstTaxRules::oneReceipt()
{
    QFETCH(Single, s);
    Payment e;
    e.beneficiary = e.payingSource = QStringLiteral("000001");
    e.amount = money(s.valor);
    e.date = QDate(2026, 3, 20);
    e.dependants = s.dep;
    e.rates.inssBase = s.baseInss;
    e.rates.inss = 11;
    e.rates.iss = s.iss;
    e.rates.irBase = 100;
    e.kind = s.tipo;
    if (!s.encargos.isEmpty())
        e.rentCharges = money(s.encargos);
    MonthSums sums;
    for (const QString &line : s.earlier) {
        const QStringList f = line.split(u' ');
        sums.AcumBaseIR += Decimal::fromDouble(f[1].toDouble());
        sums.AcumINSS += Decimal::fromDouble(f[2].toDouble());
        sums.AcumIRRF += Decimal::fromDouble(f[3].toDouble());
    }

    const ReceiptTaxes taxes = TaxCalculator(lawWith(s.parameters)).compute(e, sums);
    QCOMPARE(MoneyFormat::plain(taxes.Inss), s.inss);
    QCOMPARE(MoneyFormat::plain(taxes.Irrf), s.irrf);
    QCOMPARE(MoneyFormat::plain(taxes.Liquido), s.liquido);
    if (!s.stored)
        return;

    TempDatabase t;
    const Database &db = *t.db;
    setTaxParameters(db, s.parameters);
    int cod = 100;
    for (const QString &line : s.earlier) {
        const QStringList f = line.split(u' ');
        Query(db, QStringLiteral("INSERT INTO tbRecibos (Cod, Secretaria, Forn, Data, Tipo, Total, BaseIR, Inss, Irrf, "
                                 "CnpjFonte, RaizFonte, CpfForn) "
                                 "VALUES (:cod, '000001', '000001', '2026-03-02', :tipo, :total, 100, :inss, :irrf, '', '', '')"))
            .bind("cod", QString::number(++cod).rightJustified(6, u'0'))
            .bind("tipo", f[0] == u'A' ? ReceiptKind::AluguelDeImoveis : ReceiptKind::Servicos)
            .bind("total", f[1].toDouble()).bind("inss", f[2].toDouble()).bind("irrf", f[3].toDouble())
            .exec();
    }
    const ReceiptTaxes stored = ReceiptStore::computeTaxes(db, e);
    QCOMPARE(MoneyFormat::plain(stored.Inss), s.inss);
    QCOMPARE(MoneyFormat::plain(stored.Irrf), s.irrf);
    QCOMPARE(MoneyFormat::plain(stored.Liquido), s.liquido);
}

void TstTaxRules::monthOfReceipts_data()
{
    QTest::addColumn<Month>("m");
    QTest::newRow("two 8,000.00: the second deducts the month's INSS")
        << Month{.receipts = {"8000.00", "8000.00"}, .expected = {"880.00 1049.27", "52.31 2185.61"}};
    QTest::newRow("two 8,000.00 with every rule at zero: 242.00 more")
        << Month{.parameters = Off, .receipts = {"8000.00", "8000.00"}, .expected = {"880.00 1049.27", "52.31 2427.61"}};
    QTest::newRow("InssMes 0 alone: the discount replaces the 52.31")
        << Month{.parameters = "InssMes=0", .receipts = {"8000.00", "8000.00"},
                 .expected = {"880.00 1049.27", "52.31 2275.02"}};
    QTest::newRow("three 3,000.00 cross the exemption and the limit")
        << Month{.receipts = {"3000.00", "3000.00", "3000.00"},
                 .expected = {"330.00 0.00", "330.00 380.02", "272.31 929.86"}};
    QTest::newRow("a tax under the minimum is withheld by the next receipt")
        << Month{.receipts = {"5027.93", "100.00"}, .expected = {"553.07 0.00", "11.00 45.81"}};
    QTest::newRow("rent withholds and counts for later receipts")
        << Month{.receipts = {"A:8000.00", "0.01", "1000.00", "9000.00"},
                 .expected = {"0.00 1124.29", "0.00 0.00", "110.00 275.00", "822.31 2385.60"}};
    // 6,000.00 of rent first: the 10.00 service's share of the month's tax is
    // 4.08, under the minimum.
    QTest::newRow("rent then a small service")
        << Month{.receipts = {"A:6000.00", "10.00"}, .expected = {"0.00 394.54", "1.10 0.00"}};
    QTest::newRow("a service then rent: the rent withholds the month's rest")
        << Month{.receipts = {"3000.00", "A:3000.00"}, .expected = {"330.00 0.00", "0.00 394.54"}};
}

void TstTaxRules::monthOfReceipts()
{
    QFETCH(Month, m);
    TempDatabase t;
    const Database &db = *t.db;
    setTaxParameters(db, m.parameters);
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) VALUES "
            "('000001', '000001', '000001', 'SERVIÇOS', 11, 0, 100, 100)");
    QList<BatchEntry> batch;
    for (const QString &r : m.receipts) {
        BatchEntry e;
        e.Doc = QStringLiteral("000001");
        e.payment.beneficiary = e.payment.payingSource = QStringLiteral("000001");
        e.payment.amount = money(r.section(u':', -1));
        e.payment.date = QDate(2026, 3, 2 + int(batch.size()));
        e.payment.rates.inssBase = 100;
        e.payment.rates.inss = 11;
        e.payment.rates.irBase = 100;
        e.payment.kind = r.startsWith(u'A') ? ReceiptKind::AluguelDeImoveis : ReceiptKind::Servicos;
        batch << e;
    }
    ReceiptGenerator(db).generate(batch);

    Query q(db, QStringLiteral("SELECT Total, Inss, Iss, Irrf, Liquido FROM tbRecibos ORDER BY Cod"));
    q.exec();
    QStringList got;
    while (q.next()) {
        const Money total = Money::fromReais(q.value(0).toDouble());
        const Money inss = Money::fromReais(q.value(1).toDouble());
        const Money iss = Money::fromReais(q.value(2).toDouble());
        const Money irrf = Money::fromReais(q.value(3).toDouble());
        const Money liquido = Money::fromReais(q.value(4).toDouble());
        QCOMPARE(liquido, total - inss - iss - irrf);
        QVERIFY(liquido >= Money());
        got << MoneyFormat::plain(inss) + u' ' + MoneyFormat::plain(irrf);
    }
    QCOMPARE(got, m.expected);
}

QTEST_GUILESS_MAIN(TstTaxRules)
#include "tst_taxrules.moc"
