#include "data/dberror.h"
#include "data/query.h"
#include "taxes/monthstore.h"
#include "registries/receiptkind.h"
#include "taxes/taxcalculator.h"
#include "support/testsupport.h"
#include "receipts/receiptstore.h"

#include <QTest>

namespace {

// One receipt computed against a database holding `earlier` receipts. Unless a
// row says otherwise: the worked example's parameters (ceiling 300.00, 100.00
// per dependant, brackets 0-1000 at 0 %, 1000.01-2000 at 15 % less 150,
// from 2000.01 at 27.5 % less 400), a service with BaseIR 100, BaseInss 20,
// INSS 20 and ISS 5, and a supplier with one dependant.
struct Scenario
{
    QString brackets = QStringLiteral("example"); // "example", "real", "border", "gap" or "empty"
    double ceiling = 300;
    // "department supplier date Total BaseIR Inss Irrf", "-" for an empty field
    QStringList earlier{};
    QString sec = QStringLiteral("000001");
    QString forn = QStringLiteral("000001");
    QDate data{2007, 3, 15};
    QString valor;
    QString tipo = ReceiptKind::Servicos;
    int dep = 1;
    double baseIR = 100;
    double baseInss = 20;
    // expected
    QString inss{};
    QString irrf{};
    QString iss{};
    QString liquido{};
};

void setBrackets(const Database &db, const QString &set)
{
    struct Row { double piso, teto, alicota, pdeducao; };
    QList<Row> rows;
    if (set == QStringLiteral("real"))
        return; // the table a new database starts with: 0-2428.80, 2428.81-2826.65, 2826.66-3751.05 ...
    if (set == QStringLiteral("example"))
        rows = {{0, 1000, 0, 0}, {1000.01, 2000, 15, 150}, {2000.01, 0, 27.5, 400}};
    else if (set == QStringLiteral("border")) // rows that disagree at their border: the row chosen shows
        rows = {{0, 1000, 0, 0}, {1000.01, 2000, 15, 150}, {2000.01, 0, 27.5, 300}};
    else if (set == QStringLiteral("gap"))
        rows = {{0, 1000, 0, 0}, {1500, 0, 27.5, 400}};
    db.exec(QStringLiteral("DELETE FROM tbIR"));
    int cod = 0;
    for (const Row &r : rows) {
        Query(db, QStringLiteral("INSERT INTO tbIR (Cod, Piso, Teto, Alicota, Pdeducao, Vigencia) "
                                 "VALUES (:c, :p, :t, :a, :d, '1900-01-01')"))
            .bind("c", QStringLiteral("%1").arg(++cod, 6, 10, QLatin1Char('0')))
            .bind("p", r.piso).bind("t", r.teto).bind("a", r.alicota).bind("d", r.pdeducao)
            .exec();
    }
}

void storeEarlier(const Database &db, const QStringList &receipts)
{
    int cod = 100;
    for (const QString &line : receipts) {
        const QStringList f = line.split(u' ');
        const auto amount = [](const QString &text) { return text == u'-' ? QVariant() : QVariant(text.toDouble()); };
        Query(db, QStringLiteral("INSERT INTO tbRecibos (Cod, Secretaria, Forn, Data, Total, BaseIR, Inss, Irrf, "
                                 "CnpjFonte, RaizFonte, CpfForn) VALUES (:cod, :sec, :forn, :data, :total, :baseir, :inss, :irrf, "
                                 "'', '', '')"))
            .bind("cod", QString::number(++cod).rightJustified(6, u'0'))
            .bind("sec", f[0]).bind("forn", f[1]).bind("data", QDate::fromString(f[2], Qt::ISODate))
            .bind("total", amount(f[3])).bind("baseir", amount(f[4])).bind("inss", amount(f[5])).bind("irrf", amount(f[6]))
            .exec();
    }
}

Money money(const QString &text)
{
    Money m;
    if (!Money::parse(text, &m))
        qFatal("bad amount %s", qPrintable(text));
    return m;
}

Payment entryOf(const Scenario &s)
{
    Payment e;
    e.beneficiary = s.forn;
    e.payingSource = s.sec;
    e.amount = money(s.valor);
    e.date = s.data;
    e.dependants = s.dep;
    e.rates.inssBase = s.baseInss;
    e.rates.inss = 20;
    e.rates.iss = 5;
    e.rates.irBase = s.baseIR;
    e.kind = s.tipo;
    return e;
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TstTaxCalculator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receipt_data();
    void receipt();
    void unreadableLookBackStops_data();
    void unreadableLookBackStops();
    void missingParameterRowPropagates();
    void amountTooLargeForWordsRefused();
    void lookBackUsesItsIndex_data();
    void lookBackUsesItsIndex();
};

void TstTaxCalculator::receipt_data()
{
    QTest::addColumn<Scenario>("s");
    const QString same = QStringLiteral("000001 000001 ");
    const QString spring = same + QStringLiteral("2007-03-10 3000 100 120 364.50"); // the first example, stored

    QTest::newRow("first receipt of the month")
        << Scenario{.valor = "3000.00", .inss = "120.00", .irrf = "364.50", .iss = "150.00", .liquido = "2365.50"};
    QTest::newRow("second receipt sees the first")
        << Scenario{.earlier = {spring}, .valor = "1000.00", .inss = "40.00", .irrf = "297.00", .iss = "50.00", .liquido = "613.00"};
    QTest::newRow("last day of a 31-day month counts")
        << Scenario{.earlier = {same + "2007-03-31 3000 100 120 364.50"}, .data = {2007, 3, 1}, .valor = "1000.00",
                    .inss = "40.00", .irrf = "297.00", .iss = "50.00", .liquido = "613.00"};
    QTest::newRow("INSS tops up to the ceiling")
        << Scenario{.earlier = {same + "2007-03-02 7000 0 280 0"}, .valor = "1000.00",
                    .inss = "20.00", .irrf = "0.00", .iss = "50.00", .liquido = "930.00"};
    QTest::newRow("INSS ceiling already reached")
        << Scenario{.earlier = {same + "2007-03-02 7500 0 300 0"}, .valor = "1000.00",
                    .inss = "0.00", .irrf = "0.00", .iss = "50.00", .liquido = "950.00"};
    QTest::newRow("unset ceiling withholds no INSS")
        << Scenario{.ceiling = 0, .valor = "3000.00", .inss = "0.00", .irrf = "397.50", .iss = "150.00", .liquido = "2452.50"};
    QTest::newRow("February 2007 is 1 to 28")
        << Scenario{.earlier = {same + "2007-02-01 1000 100 40 0", same + "2007-02-28 1000 100 40 0",
                                same + "2007-01-31 5000 100 300 0", same + "2007-03-01 5000 100 300 0"},
                    .data = {2007, 2, 14}, .valor = "1000.00",
                    .inss = "40.00", .irrf = "386.50", .iss = "50.00", .liquido = "523.50"};
    QTest::newRow("February 2008 is 1 to 29")
        << Scenario{.earlier = {same + "2008-02-01 1000 100 40 0", same + "2008-02-29 1000 100 40 0",
                                same + "2008-01-31 5000 100 300 0", same + "2008-03-01 5000 100 300 0"},
                    .data = {2008, 2, 14}, .valor = "1000.00",
                    .inss = "40.00", .irrf = "386.50", .iss = "50.00", .liquido = "523.50"};
    QTest::newRow("another department does not count")
        << Scenario{.earlier = {"000002 000001 2007-03-10 3000 100 120 364.50"}, .valor = "3000.00",
                    .inss = "120.00", .irrf = "364.50", .iss = "150.00", .liquido = "2365.50"};
    QTest::newRow("the look-back follows the entry's department")
        << Scenario{.earlier = {"000002 000001 2007-03-10 3000 100 120 364.50"}, .sec = "000002", .valor = "1000.00",
                    .inss = "40.00", .irrf = "297.00", .iss = "50.00", .liquido = "613.00"};
    QTest::newRow("another supplier does not count")
        << Scenario{.earlier = {"000001 000002 2007-03-10 3000 100 120 364.50"}, .valor = "3000.00",
                    .inss = "120.00", .irrf = "364.50", .iss = "150.00", .liquido = "2365.50"};
    QTest::newRow("previous month does not count")
        << Scenario{.earlier = {same + "2007-02-28 3000 100 120 364.50"}, .valor = "3000.00",
                    .inss = "120.00", .irrf = "364.50", .iss = "150.00", .liquido = "2365.50"};
    QTest::newRow("rent withholds IRRF only")
        << Scenario{.earlier = {spring}, .valor = "3000.00", .tipo = ReceiptKind::AluguelDeImoveis,
                    .inss = "0.00", .irrf = "858.00", .iss = "0.00", .liquido = "2142.00"};
    QTest::newRow("earlier rent counts in the IR base")
        << Scenario{.earlier = {same + "2007-03-05 3000 100 0 0"}, .valor = "1000.00",
                    .inss = "40.00", .irrf = "661.50", .iss = "50.00", .liquido = "248.50"};
    QTest::newRow("many dependants, base below zero")
        << Scenario{.valor = "100.00", .dep = 2, .inss = "4.00", .irrf = "0.00", .iss = "5.00", .liquido = "91.00"};
    QTest::newRow("half-cent ISS rounds up")
        << Scenario{.valor = "202.50", .inss = "8.10", .irrf = "0.00", .iss = "10.13", .liquido = "184.27"};
    QTest::newRow("IRRF below zero is stored as 0")
        << Scenario{.earlier = {same + "2007-03-05 1000 100 40 500"}, .valor = "1000.00",
                    .inss = "40.00", .irrf = "0.00", .iss = "50.00", .liquido = "910.00"};
    QTest::newRow("empty bracket table withholds no IRRF")
        << Scenario{.brackets = "empty", .earlier = {spring}, .valor = "3000.00",
                    .inss = "120.00", .irrf = "0.00", .iss = "150.00", .liquido = "2730.00"};
    QTest::newRow("base in a gap between rows withholds nothing")
        << Scenario{.brackets = "gap", .valor = "1300.00", .inss = "52.00", .irrf = "0.00", .iss = "65.00", .liquido = "1183.00"};
    QTest::newRow("base on a ceiling stays in that row")
        << Scenario{.valor = "2000.00", .dep = 0, .baseInss = 0, .inss = "0.00", .irrf = "150.00", .iss = "100.00", .liquido = "1750.00"};
    // The next row would give 250.00: 2000.004 x 27.5 % - 300.
    QTest::newRow("fraction of a centavo past a ceiling stays in that row")
        << Scenario{.brackets = "border", .valor = "5000.01", .dep = 0, .baseIR = 40, .baseInss = 0, // base 2000.004
                    .inss = "0.00", .irrf = "150.00", .iss = "250.00", .liquido = "4600.01"};
    // The row before would give 150.00: 2000.005 x 15 % - 150.
    QTest::newRow("half a centavo short of a floor takes that row")
        << Scenario{.brackets = "border", .valor = "4000.01", .dep = 0, .baseIR = 50, .baseInss = 0, // base 2000.005
                    .inss = "0.00", .irrf = "250.00", .iss = "200.00", .liquido = "3550.01"};
    QTest::newRow("an empty BaseIR counts with no service as 100")
        << Scenario{.earlier = {same + "2007-03-10 3000 - 120 364.50"}, .valor = "1000.00", .inss = "40.00",
                    .irrf = "297.00", .iss = "50.00", .liquido = "613.00"};
}

void TstTaxCalculator::receipt()
{
    QFETCH(Scenario, s);
    TempDatabase t;
    const Database &db = *t.db;
    useOneRuleSet(db);
    setTaxParameters(db, QStringLiteral("Inss=%1 Dep=100").arg(s.ceiling));
    switchOffTaxRules(db);
    setBrackets(db, s.brackets);
    storeEarlier(db, s.earlier);

    const ReceiptTaxes taxes = ReceiptStore::computeTaxes(db, entryOf(s));
    QCOMPARE(MoneyFormat::plain(taxes.Total), MoneyFormat::plain(money(s.valor)));
    QCOMPARE(MoneyFormat::plain(taxes.Inss), s.inss);
    QCOMPARE(MoneyFormat::plain(taxes.Irrf), s.irrf);
    QCOMPARE(MoneyFormat::plain(taxes.Iss), s.iss);
    QCOMPARE(MoneyFormat::plain(taxes.Liquido), s.liquido);
}

void TstTaxCalculator::unreadableLookBackStops_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("an empty Irrf") << "UPDATE tbRecibos SET Irrf = NULL" << "O recibo 000101 do mesmo mês tem o valor Irrf vazio";
    QTest::newRow("an empty Total") << "UPDATE tbRecibos SET Total = NULL" << "O recibo 000101 do mesmo mês tem o valor Total vazio";
    QTest::newRow("a word in Inss") << "UPDATE tbRecibos SET Inss = 'abc'" << "tem o valor Inss inválido ('abc')";
    QTest::newRow("no receipts table") << "ALTER TABLE tbRecibos RENAME TO tbRecibosOld" << "Não foi possível concluir a operação";
}

// A month that cannot be read stops the receipt: computed on what it could
// see, it would withhold too little (the INSS ceiling and the month's IRRF).
void TstTaxCalculator::unreadableLookBackStops()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    if (onServer() && damage.contains(u'\''))
        QSKIP("the server keeps amounts as numbers");
    TempDatabase t;
    useOneRuleSet(*t.db);
    storeEarlier(*t.db, {QStringLiteral("000001 000001 2007-03-10 3000 100 120 364.50")});
    Scenario s{.valor = "1000.00"};
    QCOMPARE(MoneyFormat::plain(ReceiptStore::computeTaxes(*t.db, entryOf(s)).Total), QStringLiteral("1000.00"));
    t.db->exec(damage);
    try {
        ReceiptStore::computeTaxes(*t.db, entryOf(s));
        QFAIL("computed on a month it could not read");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

void TstTaxCalculator::missingParameterRowPropagates()
{
    TempDatabase t;
    t.db->exec(QStringLiteral("DELETE FROM tbVigencias"));
    Payment entry;
    entry.payingSource = entry.beneficiary = QStringLiteral("000001");
    entry.amount = Money::fromCents(100000);
    entry.date = QDate(2007, 3, 15);
    QVERIFY_THROWS_EXCEPTION(DbError, ReceiptStore::computeTaxes(*t.db, entry));
}

void TstTaxCalculator::amountTooLargeForWordsRefused()
{
    TempDatabase t;
    useOneRuleSet(*t.db);
    Payment entry;
    entry.payingSource = entry.beneficiary = QStringLiteral("000001");
    entry.date = QDate(2007, 3, 15);
    entry.rates.irBase = entry.rates.inssBase = 100;
    entry.rates.inss = entry.rates.iss = 10;
    entry.amount = Money::fromCents(99'999'999'999);
    QCOMPARE(ReceiptStore::computeTaxes(*t.db, entry).Total, entry.amount);
    entry.amount = Money::fromCents(100'000'000'000);
    try {
        ReceiptStore::computeTaxes(*t.db, entry);
        QFAIL("accepted");
    } catch (const DbError &error) {
        QCOMPARE(error.message(), QStringLiteral("Valor muito grande!"));
    }
}

void TstTaxCalculator::lookBackUsesItsIndex_data()
{
    QTest::addColumn<int>("seek");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("plan");
    const QString byCpf = QStringLiteral("USING INDEX ixRecibos_RaizCpfData (RaizFonte=? AND CpfForn=? AND Data>? AND Data<?)");
    const QString bySupplier = QStringLiteral("USING INDEX ixRecibos_FornData (Forn=? AND Data>? AND Data<?)");
    QTest::newRow("source and person") << int(MonthStore::Seek::ByCpf) << "11222333000181" << "52998224744" << byCpf;
    QTest::newRow("department alone") << int(MonthStore::Seek::ByCpf) << "" << "52998224744" << byCpf;
    QTest::newRow("supplier alone") << int(MonthStore::Seek::BySupplier) << "11222333000181" << "" << bySupplier;
    QTest::newRow("neither") << int(MonthStore::Seek::BySupplier) << "" << "" << bySupplier;
}

void TstTaxCalculator::lookBackUsesItsIndex()
{
    if (onServer())
        QSKIP("SQLite's query plan");
    QFETCH(int, seek);
    QFETCH(QString, cnpj);
    QFETCH(QString, cpf);
    QFETCH(QString, plan);
    TempDatabase t;
    const auto kind = MonthStore::Seek(seek);
    Query explain(*t.db, QStringLiteral("EXPLAIN QUERY PLAN ") + MonthStore::statement(kind));
    explain.bind("CN", cnpj).bind("CN2", cnpj).bind("SE", "000001").bind("DI", "2007-03-01").bind("DF", "2007-03-31");
    if (kind == MonthStore::Seek::ByCpf)
        explain.bind("CP", cpf);
    else
        explain.bind("FO", "000001");
    explain.exec();
    QString detail;
    while (explain.next())
        detail += explain.value(QStringLiteral("detail")).toString() + u'\n';
    QVERIFY2(detail.contains(plan), qPrintable(detail));
}

QTEST_GUILESS_MAIN(TstTaxCalculator)
#include "tst_taxcalculator.moc"
