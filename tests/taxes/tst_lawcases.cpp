#include "data/dberror.h"
#include "data/query.h"
#include "data/structurecheck.h"
#include "receipts/batchissue.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "reports/incomestatement.h"
#include "support/testsupport.h"
#include "taxes/monthlookback.h"
#include "registries/supplierstore.h"
#include "taxes/taxrulestore.h"

#include <QBuffer>
#include <QTest>

// Cases worked by hand from the text of the law, each a month of receipts
// issued end to end on a new database (the law's rule set of 2026: INSS
// ceiling 932.31, 189.59 per dependant, simplified discount 607.20, the
// reduction of Lei 15.270/2025). Departments: P, the city hall (CNPJ
// 11.222.333/0001-81), B, a branch of the same legal person
// (11.222.333/0002-62), C, another one (11.222.333/0003-43), and U, a fund with a root of its own
// (44.555.666/0001-81). Suppliers: ANA (no dependants) and ANA3, the same CPF
// under another code with 3 dependants; BETO, a driver with 2. Services: S,
// 11 % INSS on the whole amount, all of it taxable; T, cargo transport, INSS
// on 20 % and IRRF on 10 % of the freight (Lei 7.713/1988 art. 9;
// IN RFB 2.110/2022 art. 31 §1). No ISS. Receipts dated March 2026.

namespace {

struct Supplier
{
    const char *name;
    const char *code;
    const char *cpf;
    int dependants;
};
constexpr Supplier Suppliers[] = {{"ANA", "000001", "52998224725", 0},
                                  {"ANA3", "000002", "529.982.247-25", 3},
                                  {"BETO", "000003", "12345678909", 2}};

struct Department
{
    char letter;
    const char *code;
    const char *cnpj;
    const char *name;
};
constexpr Department Departments[] = {{'P', "000011", "11.222.333/0001-81", "GABINETE DO PREFEITO"},
                                      {'B', "000012", "11222333000262", "SECRETARIA DE OBRAS"},
                                      {'C', "000014", "11222333000343", "SECRETARIA DE CULTURA"},
                                      {'U', "000013", "44555666000181", "FUNDO MUNICIPAL DE SAUDE"}};

const Supplier &supplier(const QString &name)
{
    for (const Supplier &s : Suppliers) {
        if (name == QLatin1String(s.name))
            return s;
    }
    qFatal("unknown supplier %s", qPrintable(name));
}

const Department &department(QChar letter)
{
    for (const Department &d : Departments) {
        if (letter == QLatin1Char(d.letter))
            return d;
    }
    qFatal("unknown department %c", letter.toLatin1());
}

Money money(const QString &text)
{
    Money m;
    if (!Money::parse(text, &m))
        qFatal("bad amount %s", qPrintable(text));
    return m;
}

struct LawCase
{
    QString parameters{}; // changed in every rule set: "SestTeto=0"
    // the month in order: "P ANA S 10000.00" (department, supplier, service, amount)
    QStringList receipts;
    // "INSS SEST/SENAT IRRF alimony" of each
    QStringList expected;
    // what other payers paid a supplier in the month: "ANA 99888777000100 3000.00 330.00"
    // (supplier, payer, remuneration, INSS)
    QStringList others{};
    // court-ordered alimony: "BETO 1000.00" or "ANA 10%"
    QStringList alimony{};
};

void seed(const Database &db)
{
    for (const Department &d : Departments)
        Query(db, "INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES (:c, :d, :n)")
            .bind("c", d.code).bind("d", d.name).bind("n", d.cnpj).exec();
    for (const Supplier &s : Suppliers)
        Query(db, "INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES (:c, :n, :cpf, :dep)")
            .bind("c", s.code).bind("n", s.name).bind("cpf", s.cpf).bind("dep", QString::number(s.dependants)).exec();
}

// The entry of "P ANA S 10000.00", its service registered when first named.
BatchEntry entryOf(const Database &db, const QString &line, int day)
{
    const QStringList f = line.split(u' ');
    const Department &d = department(f[0].at(0));
    const Supplier &s = supplier(f[1]);
    const bool transport = f[2] == u'T';
    const bool rent = f[2] == u'A';
    BatchEntry e;
    e.Doc = QStringLiteral("%1%2%3").arg(d.code + 4, s.code + 4).arg(transport ? 2 : rent ? 3 : 1, 2, 10, QLatin1Char('0'));
    const QString kind = transport ? ReceiptKind::Transportes : rent ? ReceiptKind::AluguelDeImoveis : ReceiptKind::Servicos;
    Query(db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) "
              "SELECT :doc, :forn, :sec, :tipo, 11, 0, :ir, :inss WHERE NOT EXISTS (SELECT 1 FROM tbServicos WHERE Doc = :doc2)")
        .bind("doc", e.Doc).bind("forn", s.code).bind("sec", d.code)
        .bind("tipo", kind)
        .bind("ir", transport ? 10 : 100).bind("inss", transport ? 20 : 100).bind("doc2", e.Doc)
        .exec();
    e.competencia = QStringLiteral("REFERENTE A MARÇO/2026");
    e.payment.payingSource = QString::fromLatin1(d.code);
    e.payment.beneficiary = QString::fromLatin1(s.code);
    e.payment.kind = kind;
    e.payment.amount = money(f[3]);
    e.payment.date = QDate(2026, 3, day);
    e.payment.dependants = s.dependants;
    e.payment.rates = {transport ? 20.0 : 100.0, 11, 0, transport ? 10.0 : 100.0};
    return e;
}

} // namespace

Q_DECLARE_METATYPE(LawCase)

class TstLawCases : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void month_data();
    void month();
    void payingSourceOfACnpj_data();
    void payingSourceOfACnpj();
    void statementPerLegalPerson();
    void setsWithReceiptsKeepSestOnTheWholeBase();
    void batchLineNamesAnotherPayer();
    void otherSourceRefused_data();
    void otherSourceRefused();
};

void TstLawCases::month_data()
{
    QTest::addColumn<LawCase>("c");

    // The paying source is the legal person (Lei 8.212/1991 art. 15 I and
    // art. 28 §5: one company, one ceiling; Lei 7.713/1988 art. 7 §1: the
    // month's payments of one source are summed). Second receipt: the month's
    // 20,000.00 less the 932.31 of INSS, 27.5 % less 908.73, is 4,334.88, of
    // which 1,584.88 was withheld.
    QTest::newRow("two CNPJs of one root: one ceiling, one month")
        << LawCase{{}, {"P ANA S 10000.00", "B ANA S 10000.00"}, {"932.31 0.00 1584.88 0.00", "0.00 0.00 2750.00 0.00"}};
    QTest::newRow("a fund under a root of its own is a source of its own")
        << LawCase{{}, {"P ANA S 10000.00", "U ANA S 10000.00"}, {"932.31 0.00 1584.88 0.00", "932.31 0.00 1584.88 0.00"}};
    // One CPF under two codes is one person: summed together, the second
    // receipt with its own 3 dependants (Lei 9.250/1995 art. 4 III). Month:
    // 6,000.00 less 660.00 INSS and 568.77 = 4,771.23, at 27.5 % less 908.73
    // = 403.36, reduced by 978.62 - 0.133145 x 6,000.00 = 179.75.
    QTest::newRow("dependants are the receipt's, the month the CPF's")
        << LawCase{{}, {"P ANA S 3000.00", "B ANA3 S 3000.00"}, {"330.00 0.00 0.00 0.00", "330.00 0.00 223.61 0.00"}};

    // SEST 1.5 % and SENAT 1.0 % fall on the driver's salário de
    // contribuição (Lei 8.706/1993 art. 7 II), which the ceiling limits
    // (Lei 8.212/1991 art. 28 III and §5): 932.31 / 11 % = 8,475.55 of base.
    // BETO's IRRF: 10 % of the freight, less the INSS and 2 dependants.
    QTest::newRow("freight above the ceiling: SEST/SENAT on the ceiling")
        << LawCase{{}, {"P BETO T 50000.00"}, {"932.31 211.89 0.00 0.00"}};
    QTest::newRow("the same with SEST/SENAT on the whole base, as a set used before")
        << LawCase{"SestTeto=0", {"P BETO T 50000.00"}, {"932.31 250.00 0.00 0.00"}};
    // 602.31 of INSS left: 5,475.55 of base. Month: 6,000.00 taxable less
    // 932.31 and 379.18, at 27.5 % less 908.73, reduced by 179.75.
    QTest::newRow("freight after a service used part of the ceiling")
        << LawCase{{}, {"P BETO S 3000.00", "P BETO T 30000.00"}, {"330.00 0.00 0.00 0.00", "602.31 136.89 200.86 0.00"}};
    QTest::newRow("freight after a service used all of it, at a branch")
        << LawCase{{}, {"P BETO S 9000.00", "B BETO T 5000.00"}, {"932.31 0.00 1205.61 0.00", "0.00 0.00 137.50 0.00"}};

    // Another payer's: the rate falls on the ceiling less the remuneration
    // others withheld on (Lei 8.212/1991 art. 28 III, "em uma ou mais
    // empresas"; S-1200 indMV 2), whatever they withheld (an employer's
    // progressive rates here). 932.31 - 11 % x 3,000.00 = 602.31.
    QTest::newRow("another source's remuneration uses part of the ceiling")
        << LawCase{.receipts = {"P ANA S 6000.00"}, .expected = {"602.31 0.00 394.54 0.00"},
                   .others = {"ANA 99888777000100 3000.00 253.41"}};
    QTest::newRow("another source used all of it: no INSS, no SEST/SENAT")
        << LawCase{.receipts = {"P BETO T 20000.00"}, .expected = {"0.00 0.00 0.00 0.00"},
                   .others = {"BETO 99888777000100 9000.00 932.31"}};

    // Alimony out of the IRRF base with the legal deductions, the simplified
    // discount standing for all of them when larger (Lei 9.250/1995 art. 4
    // II, III, IV). 8,000.00 less 880.00, 2 x 189.59 and 1,000.00 at 27.5 %
    // less 908.73 (no reduction above 7,350.00).
    QTest::newRow("alimony with dependants, above the simplified discount")
        << LawCase{.receipts = {"P BETO S 8000.00"}, .expected = {"880.00 0.00 670.00 1000.00"},
                   .alimony = {"BETO 1000.00"}};
    // Rent: 5 % is 300.00, under the 607.20 discount, which stands; 15 % is
    // 900.00, above it: 5,100.00 at 27.5 % less 908.73, reduced by 179.75.
    QTest::newRow("alimony under the simplified discount changes nothing")
        << LawCase{.receipts = {"P ANA A 6000.00"}, .expected = {"0.00 0.00 394.54 300.00"}, .alimony = {"ANA 5%"}};
    QTest::newRow("alimony above the simplified discount")
        << LawCase{.receipts = {"P ANA A 6000.00"}, .expected = {"0.00 0.00 314.02 900.00"}, .alimony = {"ANA 15%"}};
    // The month's alimony is deducted with the month's income: the second
    // receipt's tax is on 16,000.00 less 932.31 and 2,000.00, less the
    // 774.27 the first withheld.
    QTest::newRow("the month's alimony counts for its later receipts")
        << LawCase{.receipts = {"P ANA S 8000.00", "B ANA S 8000.00"},
                   .expected = {"880.00 0.00 774.27 1000.00", "52.31 0.00 1910.61 1000.00"}, .alimony = {"ANA 1000.00"}};
}

void TstLawCases::month()
{
    QFETCH(LawCase, c);
    TempDatabase t;
    const Database &db = *t.db;
    seed(db);
    setTaxParameters(db, c.parameters);
    for (const QString &line : std::as_const(c.others)) {
        const QStringList f = line.split(u' ');
        SupplierStore::setOtherSources(db, QString::fromLatin1(supplier(f[0]).code), QDate(2026, 3, 1),
                                       {{f[1], money(f[2]), money(f[3])}});
    }
    for (const QString &line : std::as_const(c.alimony)) {
        const QStringList f = line.split(u' ');
        const bool percent = f[1].endsWith(u'%');
        Query(db, QStringLiteral("UPDATE tbForn SET %1 = :v WHERE CODIGO = :c").arg(percent ? "PensaoPerc" : "PensaoValor"))
            .bind("v", QString(f[1]).remove(u'%').toDouble())
            .bind("c", supplier(f[0]).code)
            .exec();
    }
    QList<BatchEntry> batch;
    for (const QString &line : std::as_const(c.receipts))
        batch << entryOf(db, line, 2 + int(batch.size()));
    const QList<StoredReceipt> stored = ReceiptGenerator(db).generate(batch);
    QStringList got;
    for (const StoredReceipt &r : stored) {
        const ReceiptTaxes &a = r.amounts;
        got << QStringList{MoneyFormat::plain(a.Inss), MoneyFormat::plain(a.SestSenat), MoneyFormat::plain(a.Irrf),
                           MoneyFormat::plain(a.Pensao)}
                   .join(u' ');
        QCOMPARE(a.Liquido, a.Total - a.Inss - a.Iss - a.Irrf - a.SestSenat - a.Pensao);
    }
    QCOMPARE(got, c.expected);
    Query words(db, "SELECT Extenso FROM tbRecibos");
    words.exec();
    while (words.next())
        QVERIFY2(!words.value(0).toString().endsWith(u' '), qPrintable(words.value(0).toString()));
}

// The one function that says which source a CNPJ pays under, and the same
// worked out by each engine.
void TstLawCases::payingSourceOfACnpj_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("source");
    QTest::newRow("head office") << "11222333000181" << "11222333";
    QTest::newRow("branch") << "11222333000262" << "11222333";
    QTest::newRow("none: the department alone") << "" << "";
    QTest::newRow("a malformed number stands alone") << "1122233300018" << "1122233300018";
}

void TstLawCases::payingSourceOfACnpj()
{
    QFETCH(QString, digits);
    QFETCH(QString, source);
    QCOMPARE(MonthKey::payingSource(digits), source);
    QCOMPARE(MonthKey::of(digits, QString(), QStringLiteral("000001"), QStringLiteral("000001")).source, source);
    TempDatabase t;
    const QVariant sql = Query(*t.db, QStringLiteral("SELECT %1").arg(MonthKey::payingSourceSql(QStringLiteral("CAST(:d AS VARCHAR(14))"))))
                             .bind("d", digits)
                             .scalar();
    QCOMPARE(sql.toString(), source);
}

// One statement per legal person and CPF; quadro 1 gives the name given to
// the root and, paid under several of its CNPJs, the head office's, whether
// it paid or not (a source paid under one CNPJ keeps it); quadro 3 the
// alimony paid out of the receipts, quadro 7 to whom.
void TstLawCases::statementPerLegalPerson()
{
    TempDatabase t;
    const Database &db = *t.db;
    seed(db);
    db.exec("INSERT INTO tbFontes (CNPJ, Nome) VALUES ('11222333000181', 'MUNICIPIO DE TORVALINDA')");
    db.exec("UPDATE tbForn SET PensaoPerc = 10, PensaoCpf = '11144477735' WHERE CODIGO = '000001'");
    QList<BatchEntry> batch;
    for (const char *line : {"B ANA S 1000.00", "P ANA3 S 2000.00", "U ANA S 500.00", "B BETO S 700.00",
                             "C BETO S 300.00", "C ANA3 S 100.00"})
        batch << entryOf(db, QString::fromLatin1(line), 2 + int(batch.size()));
    ReceiptGenerator(db).generate(batch);
    QStringList got;
    for (const IncomeStatement::Statement &s : IncomeStatement::load(db, {.year = 2026}))
        got << QStringList{s.cnpj, s.fonte, s.cpf, MoneyFormat::plain(s.total().gross), MoneyFormat::plain(s.total().alimony),
                           QString::number(IncomeStatement::complementaryInfo(s).count(
                               QStringLiteral("Quadro 3, linha 04: pensão alimentícia paga por decisão judicial ao "
                                              "alimentando de CPF 11144477735")))}
                   .join(u'|');
    // ANA's code pays 10 % of alimony; her other code none.
    QCOMPARE(got, (QStringList{"44555666000181|FUNDO MUNICIPAL DE SAUDE|52998224725|500.00|50.00|1",
                               "11222333000181|MUNICIPIO DE TORVALINDA|52998224725|3100.00|100.00|1",
                               "11222333000181|MUNICIPIO DE TORVALINDA|12345678909|1000.00|0.00|0"}));
}

// A database from before the parameter: the sets its receipts were issued
// with stay as they were used; the others follow the law.
void TstLawCases::setsWithReceiptsKeepSestOnTheWholeBase()
{
    TempDatabase t;
    const Database &db = *t.db;
    db.exec("ALTER TABLE tbVigencias DROP COLUMN SestTeto");
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Total, Inss, Irrf, BaseIR, CpfForn, CnpjFonte, RaizFonte) "
            "VALUES ('000001', '000001', '000001', '2025-06-10', 100, 0, 0, 100, '', '', '')");
    QStringList notes;
    QCOMPARE(upgradeStructure(db, &notes), QString());
    QCOMPARE(notes, (QStringList{
                        "SEST/SENAT passam a ser limitados ao teto do INSS nas vigências sem recibos (01/02/2024, "
                        "01/01/2025, 01/01/2026).",
                        "As vigências com recibos (01/05/2025) ficaram como foram usadas, com SEST/SENAT sobre toda a "
                        "base: para limitá-los ao teto nos próximos recibos, cadastre uma nova vigência em "
                        "Ferramentas → Config. INSS e IRRF."}));
    QStringList got;
    const TaxRuleSets sets = TaxRuleStore::load(db);
    for (const TaxRuleSet &set : sets.sets())
        got << set.since.toString(Qt::ISODate) + (set.parameters.sestWithinCeiling ? u'+' : u'-');
    QCOMPARE(got, (QStringList{"2024-02-01+", "2025-01-01+", "2025-05-01-", "2026-01-01+"}));
    QCOMPARE(upgradeStructure(db, &notes), QString());
    QCOMPARE(notes.size(), 2); // nothing more to do
}

// A batch CSV's optional columns give another payer of the line's supplier in
// the month: stored, and the receipt's ceiling takes it.
void TstLawCases::batchLineNamesAnotherPayer()
{
    TempDatabase t;
    const Database &db = *t.db;
    seed(db);
    const BatchEntry entry = entryOf(db, QStringLiteral("P ANA S 6000.00"), 2);
    QBuffer csv;
    csv.setData(QStringLiteral("servico;valor;emissao;competencia;outra_fonte;outra_fonte_remuneracao;outra_fonte_inss\n"
                               "%1;6000,00;02/03/2026;REFERENTE A MARÇO/2026;99.888.777/0001-00;3000,00;253,41\n")
                    .arg(entry.Doc)
                    .toUtf8());
    csv.open(QIODevice::ReadOnly);
    const BatchIssue::Outcome outcome = BatchIssue::issue(db, "000011", ReceiptKind::Servicos, csv, false);
    QCOMPARE(outcome.errors, QStringList());
    QCOMPARE(outcome.receipts.size(), 1);
    QCOMPARE(MoneyFormat::plain(outcome.receipts[0].amounts.Inss), QStringLiteral("602.31"));
    const QList<SupplierStore::OtherSource> stored = SupplierStore::otherSources(db, "000001", QDate(2026, 3, 1));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].inscription, QStringLiteral("99888777000100"));
    QCOMPARE(Query(db, "SELECT RemunOutras FROM tbRecibos").scalar().toDouble(), 3000.0);
}

void TstLawCases::otherSourceRefused_data()
{
    QTest::addColumn<QString>("inscription");
    QTest::addColumn<QString>("remuneration");
    QTest::addColumn<QString>("inss");
    QTest::addColumn<QString>("message");
    QTest::newRow("a branch of a department's legal person")
        << "11.222.333/0009-39" << "1000.00" << "110.00" << "é da mesma pessoa jurídica da secretaria 000011";
    QTest::newRow("check digits that do not match") << "99888777000101" << "1000.00" << "110.00" << "CNPJ (ou CPF) válido";
    QTest::newRow("no remuneration") << "99888777000100" << "0.00" << "0.00" << "informe a remuneração";
    QTest::newRow("more INSS than remuneration") << "12345678909" << "100.00" << "100.01" << "entre zero e a remuneração";
}

// What cannot be another payer is refused, and nothing of the month is kept.
void TstLawCases::otherSourceRefused()
{
    QFETCH(QString, inscription);
    QFETCH(QString, remuneration);
    QFETCH(QString, inss);
    QFETCH(QString, message);
    TempDatabase t;
    seed(*t.db);
    const QDate march(2026, 3, 1);
    SupplierStore::setOtherSources(*t.db, "000001", march, {{"99888777000100", money("500.00"), money("55.00")}});
    try {
        SupplierStore::setOtherSources(*t.db, "000001", march, {{inscription, money(remuneration), money(inss)}});
        QFAIL("accepted");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QCOMPARE(SupplierStore::otherSources(*t.db, "000001", march).size(), 1);
}

QTEST_GUILESS_MAIN(TstLawCases)
#include "tst_lawcases.moc"
