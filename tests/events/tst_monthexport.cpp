#include "eventtools.h"

#include "events/eventerror.h"
#include "events/eventrules.h"
#include "events/eventxml.h"
#include "events/monthexport.h"
#include "registries/receiptkind.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace {
const QString CnpjA = QStringLiteral("11222333000181");
const QString CnpjA2 = QStringLiteral("11222333000262"); // same root as A
const QString CnpjB = QStringLiteral("44555666000199");
const QString Cpf1 = QStringLiteral("52998224725");
const QString Cpf2 = QStringLiteral("11144477735");
const QString Cpf3 = QStringLiteral("39053344705");

Money reais(double v)
{
    return Money::fromReais(v);
}

PaidReceipt receipt(const QString &code, int day, const QString &kind, double total, double inss, double iss,
                    double irrf, double sestSenat, double inssBase, double irBase, double charges = 0)
{
    PaidReceipt r;
    r.code = code;
    r.date = QDate(2026, 3, day);
    r.kind = kind;
    r.department = QStringLiteral("000002");
    r.total = reais(total);
    r.inss = reais(inss);
    r.iss = reais(iss);
    r.irrf = reais(irrf);
    r.sestSenat = reais(sestSenat);
    r.charges = reais(charges);
    r.net = r.total - r.inss - r.iss - r.irrf - r.sestSenat;
    r.inssBasePercent = inssBase;
    r.irBasePercent = irBase;
    return r;
}

// A rent receipt of 2026 with the deductions the law gave `dependants`
// (189.59 each) and the simplified discount (607.20).
PaidReceipt deducted(PaidReceipt r, int dependants)
{
    r.dependantsDeduction = Money::fromCents(18959 * dependants);
    r.simplifiedDiscount = Money::fromCents(60720);
    return r;
}

BeneficiaryMonth person(const QString &cnpj, const QString &cpf, const QString &supplier, const QString &name,
                        QDate birth, QList<PaidReceipt> receipts)
{
    return BeneficiaryMonth{cnpj, cpf, name, birth, supplier, std::move(receipts), {}};
}

BeneficiaryMonth withCbo(BeneficiaryMonth m, const QString &cbo)
{
    m.cbo = cbo;
    return m;
}

// The month of the tests, in the store's order (CNPJ root, CPF, CNPJ).
QList<BeneficiaryMonth> month()
{
    return {
        person(CnpjA, Cpf2, QStringLiteral("000001"), QStringLiteral("Ana Prestadora"), QDate(1980, 5, 17),
               {receipt(QStringLiteral("000101"), 5, ReceiptKind::Servicos, 1000.00, 110.00, 50.00, 0, 0, 100, 100)}),
        person(CnpjA2, Cpf2, QStringLiteral("000001"), QStringLiteral("Ana Prestadora"), QDate(1980, 5, 17),
               {receipt(QStringLiteral("000102"), 9, ReceiptKind::Transportes, 5000.00, 110.00, 0, 0, 25.00, 20, 10)}),
        person(CnpjA, Cpf3, QStringLiteral("000003"), QStringLiteral("Carlos Locador"), QDate(),
               {deducted(receipt(QStringLiteral("000103"), 10, ReceiptKind::AluguelDeImoveis, 3000.00, 0, 0, 100.00, 0, 0, 100, 250.00), 4),
                deducted(receipt(QStringLiteral("000106"), 25, ReceiptKind::AluguelDeImoveis, 1000.00, 0, 0, 275.00, 0, 0, 100), 4)}),
        withCbo(person(CnpjB, Cpf1, QStringLiteral("000002"), QStringLiteral("Bruno Motorista"), QDate(1975, 1, 2),
               {receipt(QStringLiteral("000104"), 12, ReceiptKind::Transportes, 2000.00, 44.00, 0, 12.34, 10.00, 20, 60),
                deducted(receipt(QStringLiteral("000105"), 20, ReceiptKind::AluguelDeImoveis, 6000.00, 0, 0, 394.54, 0, 0, 100, 500.00), 0)}),
                QStringLiteral("782310")),
    };
}

// The settings of an office whose program closes the period.
EventSettings closing()
{
    EventSettings s = EventSettings::defaults();
    s.closesPeriod = true;
    s.responsible = {QStringLiteral("Maria da Contabilidade"), QStringLiteral("52998224725"), QStringLiteral("4933221100"),
                     QStringLiteral("contabil@prefeitura.example")};
    return s;
}

// Sum of vrRubr by codRubr in an S-1200.
QMap<QString, QString> rubrics(const QString &file)
{
    const QStringList codes = elementTexts(file, QStringLiteral("codRubr"));
    const QStringList values = elementTexts(file, QStringLiteral("vrRubr"));
    QMap<QString, qint64> cents;
    for (int i = 0; i < codes.size() && i < values.size(); ++i) {
        Money m;
        Money::parse(values[i], &m);
        cents[codes[i]] += m.cents();
    }
    QMap<QString, QString> out;
    for (auto it = cents.cbegin(); it != cents.cend(); ++it)
        out.insert(it.key(), MoneyFormat::plain(Money::fromCents(it.value())));
    return out;
}

// The files of a folder, but the rubrics' registrations (S-1010).
QStringList eventFiles(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (!name.startsWith(QLatin1String("S-1010")))
            out << name;
    }
    return out;
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

class MonthExportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesEverySignedValidEvent();
    void closesOnlyWhenSet();
    void refusesWhatTheLeiauteForbids();
    void rulesOfTheLeiautes_data();
    void rulesOfTheLeiautes();
    void idsComeFromTheReservedNumbers();
    void registersTheRubrics_data();
    void registersTheRubrics();
    void registersOnlyWhatIsNewOrChanged();
    void refusesAPersonWithoutBirthDate();
    void invalidEventWritesNothing();
    void emptyMonthWritesNothing();
    void refusesAFolderWithFiles();
    void refusesBadCertificate_data();
    void refusesBadCertificate();
    void splitsTheBases_data();
    void splitsTheBases();
    void splitsSestSenat_data();
    void splitsSestSenat();
    void eventIdHasTheManualsShape();

private:
    MonthExporter::Result run(const QList<BeneficiaryMonth> &months, const QString &out,
                              const EventSettings &settings = EventSettings::defaults());
    std::optional<TestCertificate> m_cert;
    std::optional<EventSchemas> m_schemas;
    std::optional<XmlSigner> m_signer;
    QTemporaryDir m_dir;
    QTemporaryDir m_registered; // one month exported for the rubric checks
};

void MonthExportTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZELVARIN_SOURCE_DIR").isEmpty(), "ZELVARIN_SOURCE_DIR is not set");
    QVERIFY2(QFileInfo(schemaFolder()).isDir(), qPrintable(QStringLiteral("no schemas at ") + schemaFolder()));
    m_cert.emplace();
    QVERIFY2(m_cert->error.isEmpty(), qPrintable(m_cert->error));
    m_schemas.emplace(EventSchemas::load(schemaFolder()));
    m_signer.emplace(XmlSigner::fromPkcs12(m_cert->pfx(), m_cert->password, QDateTime::currentDateTime()));
}

MonthExporter::Result MonthExportTest::run(const QList<BeneficiaryMonth> &months, const QString &out,
                                           const EventSettings &settings)
{
    MonthExporter exporter(settings, *m_signer, *m_schemas,
                           {2026, 3, out, QDateTime(QDate(2026, 4, 2), QTime(10, 30, 0))});
    for (const BeneficiaryMonth &m : months)
        exporter.add(m);
    return exporter.finish();
}

void MonthExportTest::writesEverySignedValidEvent()
{
    const QString out = m_dir.filePath(QStringLiteral("marco"));
    const MonthExporter::Result result = run(month(), out, closing());

    const QStringList expected{
        QStringLiteral("R-4010-%1-%2.xml").arg(CnpjA, Cpf3),  QStringLiteral("R-4010-%1-%2.xml").arg(CnpjB, Cpf1),
        QStringLiteral("R-4099-%1.xml").arg(CnpjA),           QStringLiteral("R-4099-%1.xml").arg(CnpjB),
        QStringLiteral("S-1200-%1-%2.xml").arg(CnpjA, Cpf2),  QStringLiteral("S-1200-%1-%2.xml").arg(CnpjB, Cpf1),
        QStringLiteral("S-1210-%1-%2.xml").arg(CnpjA, Cpf2),  QStringLiteral("S-1210-%1-%2.xml").arg(CnpjB, Cpf1),
    };
    QCOMPARE(eventFiles(out), expected);
    // Each employer with an S-1200 gets the program's twelve rubrics first.
    QCOMPARE(result.rubrics, 24);
    QVERIFY(result.files.indexOf(QStringLiteral("S-1010-11222333-SERVICOS.xml")) < result.files.indexOf(expected[4]));
    QCOMPARE(QDir(out).entryList({QStringLiteral("S-1010-44555666-*")}, QDir::Files).size(), 12);
    QCOMPARE(result.events(), 32);
    QCOMPARE(leftovers(m_dir.path()), QStringList{QStringLiteral("marco")});

    QSet<QString> ids;
    for (const QString &name : expected + QStringList{QStringLiteral("S-1010-11222333-DESCINSS.xml"),
                                                         QStringLiteral("S-1010-44555666-FRETEPASS.xml")}) {
        const QString file = QDir(out).filePath(name);
        QCOMPARE(xmllintProblems(file), QString());
        QCOMPARE(signatureProblems(file, m_cert->certPem()), QString());
        const QString text = QString::fromUtf8([&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }());
        const QRegularExpression id(QStringLiteral(" [iI]d=\"(ID[0-9]{34})\""));
        const auto match = id.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        QVERIFY2(!ids.contains(match.captured(1)), "event ids are unique");
        ids.insert(match.captured(1));
        QCOMPARE(elementTexts(file, QStringLiteral("tpAmb")), QStringList{QStringLiteral("2")});
    }

    // Ana: one employer (root 11222333), two establishments, one dmDev each.
    const QString ana = QDir(out).filePath(expected[4]);
    QCOMPARE(elementTexts(ana, QStringLiteral("nrInsc")),
             (QStringList{QStringLiteral("11222333"), CnpjA, CnpjA2}));
    QCOMPARE(elementTexts(ana, QStringLiteral("ideDmDev")), (QStringList{QStringLiteral("000101"), QStringLiteral("000102")}));
    QCOMPARE(elementTexts(ana, QStringLiteral("codCateg")), (QStringList{QStringLiteral("701"), QStringLiteral("712")}));
    QCOMPARE(elementTexts(ana, QStringLiteral("dtNascto")), QStringList{QStringLiteral("1980-05-17")});
    QCOMPARE(elementTexts(ana, QStringLiteral("codLotacao")), (QStringList{QStringLiteral("000002"), QStringLiteral("000002")}));
    // Cargo freight 5,000.00: INSS base 20 % = 1,000.00, IR base 10 % = 500.00.
    const QMap<QString, QString> anaItems{
        {QStringLiteral("SERVICOS"), QStringLiteral("1000.00")}, {QStringLiteral("FRETECARGA"), QStringLiteral("500.00")},
        {QStringLiteral("BASEINSS"), QStringLiteral("500.00")},  {QStringLiteral("NAOTRIB"), QStringLiteral("4000.00")},
        {QStringLiteral("DESCINSS"), QStringLiteral("220.00")},  {QStringLiteral("DESCISS"), QStringLiteral("50.00")},
        {QStringLiteral("DESCSEST"), QStringLiteral("15.00")},   {QStringLiteral("DESCSENAT"), QStringLiteral("10.00")},
    };
    QCOMPARE(rubrics(ana), anaItems);
    const QString anaPaid = QDir(out).filePath(expected[6]);
    QCOMPARE(elementTexts(anaPaid, QStringLiteral("vrLiq")), (QStringList{QStringLiteral("840.00"), QStringLiteral("4865.00")}));
    QCOMPARE(elementTexts(anaPaid, QStringLiteral("dtPgto")), (QStringList{QStringLiteral("2026-03-05"), QStringLiteral("2026-03-09")}));
    QCOMPARE(elementTexts(anaPaid, QStringLiteral("perRef")), (QStringList{QStringLiteral("2026-03"), QStringLiteral("2026-03")}));
    // The signature covers the amounts: one changed cent breaks it.
    {
        QFile signedFile(anaPaid);
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        QByteArray tampered = signedFile.readAll();
        QVERIFY(tampered.contains("<vrLiq>840.00</vrLiq>"));
        tampered.replace("<vrLiq>840.00</vrLiq>", "<vrLiq>840.01</vrLiq>");
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(expected[6]);
        QFile tamperedFile(copy);
        QVERIFY(tamperedFile.open(QIODevice::WriteOnly));
        tamperedFile.write(tampered);
        tamperedFile.close();
        QCOMPARE(xmllintProblems(copy), QString());
        QVERIFY(!signatureProblems(copy, m_cert->certPem()).isEmpty());
    }

    // Bruno: passenger freight 2,000.00: INSS base 400.00, IR base 1,200.00.
    const QString bruno = QDir(out).filePath(expected[5]);
    QCOMPARE(elementTexts(bruno, QStringLiteral("codCateg")), QStringList{QStringLiteral("711")});
    // His own occupation, not the kind's; Ana has none and takes the kind's.
    QCOMPARE(elementTexts(bruno, QStringLiteral("codCBO")), QStringList{QStringLiteral("782310")});
    QCOMPARE(elementTexts(ana, QStringLiteral("codCBO")), (QStringList{QStringLiteral("514320"), QStringLiteral("782510")}));
    const QMap<QString, QString> brunoItems{
        {QStringLiteral("FRETEPASS"), QStringLiteral("400.00")}, {QStringLiteral("BASEIRRF"), QStringLiteral("800.00")},
        {QStringLiteral("NAOTRIB"), QStringLiteral("800.00")},   {QStringLiteral("DESCINSS"), QStringLiteral("44.00")},
        {QStringLiteral("DESCIRRF"), QStringLiteral("12.34")},   {QStringLiteral("DESCSEST"), QStringLiteral("6.00")},
        {QStringLiteral("DESCSENAT"), QStringLiteral("4.00")},
    };
    QCOMPARE(rubrics(bruno), brunoItems);

    // Rent: gross, taxable without the charges, IRRF; the public body says so.
    const QString rent = QDir(out).filePath(expected[1]);
    QCOMPARE(elementTexts(rent, QStringLiteral("natRend")), QStringList{QStringLiteral("13002")});
    QCOMPARE(elementTexts(rent, QStringLiteral("vlrRendBruto")), QStringList{QStringLiteral("6000,00")});
    QCOMPARE(elementTexts(rent, QStringLiteral("vlrRendTrib")), QStringList{QStringLiteral("5500,00")});
    QCOMPARE(elementTexts(rent, QStringLiteral("vlrIR")), QStringList{QStringLiteral("394,54")});
    QCOMPARE(elementTexts(rent, QStringLiteral("natJur")), QStringList{QStringLiteral("1031")});
    QCOMPARE(elementTexts(rent, QStringLiteral("nrInsc")), QStringList{QStringLiteral("44555666")});
    QCOMPARE(elementTexts(rent, QStringLiteral("nrInscEstab")), QStringList{CnpjB});
    // With a CPF, no name (nmBenef is only for a beneficiary without one).
    QCOMPARE(elementTexts(rent, QStringLiteral("nmBenef")), QStringList());
    // No dependants: the simplified discount took their place.
    QCOMPARE(elementTexts(rent, QStringLiteral("indTpDeducao")), QStringList{QStringLiteral("8")});
    QCOMPARE(elementTexts(rent, QStringLiteral("vlrDeducao")), QStringList{QStringLiteral("607,20")});
    // Four dependants (758.36, above the simplified discount), told once for
    // the month, with its first payment.
    const QString carlos = QDir(out).filePath(expected[0]);
    QCOMPARE(elementTexts(carlos, QStringLiteral("dtFG")), (QStringList{QStringLiteral("2026-03-10"), QStringLiteral("2026-03-25")}));
    QCOMPARE(elementTexts(carlos, QStringLiteral("indTpDeducao")), QStringList{QStringLiteral("7")});
    QCOMPARE(elementTexts(carlos, QStringLiteral("vlrDeducao")), QStringList{QStringLiteral("758,36")});
    // The closing names the person responsible.
    const QString closed = QDir(out).filePath(expected[2]);
    QCOMPARE(elementTexts(closed, QStringLiteral("nmResp")), QStringList{QStringLiteral("Maria da Contabilidade")});
    QCOMPARE(elementTexts(closed, QStringLiteral("cpfResp")), QStringList{QStringLiteral("52998224725")});
    QCOMPARE(elementTexts(QDir(out).filePath(expected[2]), QStringLiteral("fechRet")), QStringList{QStringLiteral("0")});
}

// R-4099 closes the whole 4000 series of the contributor: by default this
// program leaves it to the office; set to close, it needs the responsible.
void MonthExportTest::closesOnlyWhenSet()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("marco"));
    const MonthExporter::Result result = run(month(), out);
    QCOMPARE(result.closings, 0);
    QCOMPARE(QDir(out).entryList({QStringLiteral("R-4099*")}, QDir::Files), QStringList());
    QCOMPARE(result.rents, 2);

    EventSettings noOne = closing();
    noOne.responsible = {};
    QVERIFY(noOne.problems().join(u'\n').contains(QStringLiteral("Responsável pelas informações: informe o nome")));
    QVERIFY_THROWS_EXCEPTION(EventError, run(month(), dir.filePath(QStringLiteral("sem-responsavel")), noOne));
}

// Two CNPJs of one root are one employer for eSocial: INSS withheld up to the
// ceiling by each would discount twice the most the law allows in one S-1200.
// Nothing is written then, and the message names the person and the sum.
void MonthExportTest::refusesWhatTheLeiauteForbids()
{
    QList<BeneficiaryMonth> months = month();
    months[0].receipts[0] = receipt(QStringLiteral("000101"), 5, ReceiptKind::Servicos, 9000.00, 932.31, 0, 0, 0, 100, 100);
    months[1].receipts[0] = receipt(QStringLiteral("000102"), 9, ReceiptKind::Servicos, 9000.00, 932.31, 0, 0, 0, 100, 100);
    QTemporaryDir dir;
    try {
        run(months, dir.filePath(QStringLiteral("marco")));
        QFAIL("wrote an S-1200 above the ceiling");
    } catch (const EventError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("S-1200-%1-%2.xml").arg(CnpjA, Cpf2)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("soma 1864,62, acima de 11 % do teto (932,31)")), qPrintable(e.message()));
    }
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void MonthExportTest::rulesOfTheLeiautes_data()
{
    QTest::addColumn<QStringList>("events"); // checked in order by one checker
    QTest::addColumn<QString>("broken");     // in the last event's messages; empty: none
    const QString rent = QStringLiteral("<Reinf><evtRetPF><ideBenef>%1</ideBenef></evtRetPF></Reinf>");
    QTest::newRow("R-4010 CPF alone") << QStringList{rent.arg(QStringLiteral("<cpfBenef>52998224725</cpfBenef>"))} << QString();
    QTest::newRow("R-4010 CPF and name")
        << QStringList{rent.arg(QStringLiteral("<cpfBenef>52998224725</cpfBenef><nmBenef>Ana</nmBenef>"))}
        << QStringLiteral("nmBenef só pode ser informado sem cpfBenef");
    QTest::newRow("R-4010 neither") << QStringList{rent.arg(QString())} << QStringLiteral("nmBenef é obrigatório");
    const QString close = QStringLiteral("<Reinf><evtFech><ideContri><tpInsc>%1</tpInsc></ideContri>%2</evtFech></Reinf>");
    const QString who = QStringLiteral("<ideRespInf><nmResp>Maria</nmResp><cpfResp>52998224725</cpfResp></ideRespInf>");
    QTest::newRow("R-4099 CNPJ with responsible") << QStringList{close.arg(QStringLiteral("1"), who)} << QString();
    QTest::newRow("R-4099 CNPJ without") << QStringList{close.arg(QStringLiteral("1"), QString())}
                                         << QStringLiteral("falta o responsável");
    QTest::newRow("R-4099 CPF without") << QStringList{close.arg(QStringLiteral("2"), QString())} << QString();
    const QString remun = QStringLiteral(
        "<eSocial><evtRemun><ideEvento><perApur>2026-03</perApur></ideEvento><ideEmpregador><nrInsc>%1</nrInsc>"
        "</ideEmpregador><ideTrabalhador><cpfTrab>%2</cpfTrab></ideTrabalhador>%3</evtRemun></eSocial>");
    const QString item = QStringLiteral("<itensRemun><codRubr>%1</codRubr><vrRubr>%2</vrRubr></itensRemun>");
    const QString atCeiling = item.arg(QStringLiteral("DESCINSS"), QStringLiteral("900.00"))
                              + item.arg(QStringLiteral("SERVICOS"), QStringLiteral("9000.00"))
                              + item.arg(QStringLiteral("DESCINSS"), QStringLiteral("32.31"));
    QTest::newRow("S-1200 INSS at the ceiling")
        << QStringList{remun.arg(QStringLiteral("11222333"), Cpf1, atCeiling)} << QString();
    QTest::newRow("S-1200 INSS a cent above")
        << QStringList{remun.arg(QStringLiteral("11222333"), Cpf1, atCeiling + item.arg(QStringLiteral("DESCINSS"), QStringLiteral("0.01")))}
        << QStringLiteral("soma 932,32, acima de 11 % do teto (932,31)");
    QTest::newRow("S-1200 twice for one employer and CPF")
        << QStringList{remun.arg(QStringLiteral("11222333"), Cpf1, QString()), remun.arg(QStringLiteral("11222333"), Cpf1, QString())}
        << QStringLiteral("já há um S-1200 do empregador 11222333 para o CPF %1 em 2026-03").arg(Cpf1);
    QTest::newRow("S-1200 one per employer")
        << QStringList{remun.arg(QStringLiteral("11222333"), Cpf1, QString()), remun.arg(QStringLiteral("44555666"), Cpf1, QString())}
        << QString();
}

void MonthExportTest::rulesOfTheLeiautes()
{
    QFETCH(QStringList, events);
    QFETCH(QString, broken);
    EventRules rules(QStringLiteral("DESCINSS"), Money::fromCents(93231));
    QStringList messages;
    for (const QString &xml : events)
        messages = rules.check(QStringLiteral("evento.xml"), xml.toUtf8());
    if (broken.isEmpty())
        QCOMPARE(messages, QStringList());
    else
        QVERIFY2(messages.size() == 1 && messages[0].contains(broken), qPrintable(messages.join(u'\n')));
}

// Ids take the numbers the database reserved: two exports of one second,
// each with its own block, share no id.
void MonthExportTest::idsComeFromTheReservedNumbers()
{
    qint64 reserved = 0;
    QList<int> asked;
    const QDateTime at(QDate(2026, 4, 2), QTime(10, 30, 0));
    QSet<QString> ids;
    for (int round = 0; round < 2; ++round) {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("marco"));
        MonthExporter::Options options(2026, 3, out, at);
        options.reserveIds = [&](int count) {
            asked << count;
            const qint64 first = reserved + 1;
            reserved += count;
            return first;
        };
        const EventSettings settings = closing(); // the exporter keeps a reference
        MonthExporter exporter(settings, *m_signer, *m_schemas, options);
        for (const BeneficiaryMonth &m : month())
            exporter.add(m);
        const MonthExporter::Result result = exporter.finish();
        for (const QString &name : result.files) {
            const QString text = QString::fromUtf8([&] { QFile f(QDir(out).filePath(name)); f.open(QIODevice::ReadOnly); return f.readAll(); }());
            const auto match = QRegularExpression(QStringLiteral(" [iI]d=\"(ID[0-9]{34})\"")).match(text);
            QVERIFY2(match.hasMatch(), qPrintable(name));
            QVERIFY2(!ids.contains(match.captured(1)), qPrintable(match.captured(1)));
            ids.insert(match.captured(1));
        }
    }
    QCOMPARE(asked.size(), 2); // one block each, not a trip per event
    QCOMPARE(ids.size(), 2 * 32);
}

// The incidences of the rubrics the leiaute's totaliser (S-5002) reads: the
// INSS discount is a deduction of the IRRF base, the untaxed part of a
// freight is not income, SEST, SENAT and ISS pass through the payment; a
// public body says whether each is part of the remuneration ceiling.
void MonthExportTest::registersTheRubrics_data()
{
    QTest::addColumn<QString>("rubric");
    QTest::addColumn<QStringList>("data"); // natRubr, tpRubr, codIncCP, codIncIRRF, codIncFGTS, tetoRemun
    QTest::newRow("services") << "SERVICOS" << QStringList{"3501", "1", "11", "11", "00", "N"};
    QTest::newRow("freight, INSS base only") << "BASEINSS" << QStringList{"3501", "1", "11", "701", "00", "N"};
    QTest::newRow("freight, neither base") << "NAOTRIB" << QStringList{"3501", "1", "00", "701", "00", "N"};
    QTest::newRow("INSS discount") << "DESCINSS" << QStringList{"9201", "2", "31", "41", "00", "N"};
    QTest::newRow("IRRF discount") << "DESCIRRF" << QStringList{"9203", "2", "00", "31", "00", "N"};
    QTest::newRow("SEST discount") << "DESCSEST" << QStringList{"9299", "2", "34", "9", "00", "N"};
    QTest::newRow("SENAT discount") << "DESCSENAT" << QStringList{"9299", "2", "35", "9", "00", "N"};
    QTest::newRow("ISS discount") << "DESCISS" << QStringList{"9299", "2", "00", "9", "00", "N"};
}

void MonthExportTest::registersTheRubrics()
{
    QFETCH(QString, rubric);
    QFETCH(QStringList, data);
    if (!QFileInfo::exists(m_registered.filePath(QStringLiteral("marco"))))
        run(month(), m_registered.filePath(QStringLiteral("marco")));
    const QString file = QDir(m_registered.filePath(QStringLiteral("marco"))).filePath(QStringLiteral("S-1010-44555666-%1.xml").arg(rubric));
    QStringList got;
    for (const char *name : {"natRubr", "tpRubr", "codIncCP", "codIncIRRF", "codIncFGTS", "tetoRemun"})
        got << elementTexts(file, QString::fromLatin1(name));
    QCOMPARE(got, data);
    QCOMPARE(elementTexts(file, QStringLiteral("ideTabRubr")), QStringList{QStringLiteral("ZELVARIN")});
    QCOMPARE(elementTexts(file, QStringLiteral("iniValid")), QStringList{QStringLiteral("2026-03")});
}

// A second month sends no S-1010 for what was registered; a rubric whose
// data changed (a source that is no longer a public body drops tetoRemun) is
// altered from the validity it was registered with; a rubric pointed at the
// office's own table is never registered by the program.
void MonthExportTest::registersOnlyWhatIsNewOrChanged()
{
    QTemporaryDir dir;
    QList<RegisteredRubric> registered;
    auto exportMonth = [&](int month, const EventSettings &settings, const QString &name) {
        MonthExporter::Options o(2026, month, dir.filePath(name), QDateTime(QDate(2026, month + 1, 2), QTime(10, 0)));
        o.rubrics = registered;
        o.rubricsWritten = [&](const QList<RegisteredRubric> &written) {
            for (const RegisteredRubric &w : written) {
                registered.erase(std::remove_if(registered.begin(), registered.end(), [&](const RegisteredRubric &r) {
                    return r.inscription == w.inscription && r.table == w.table && r.code == w.code;
                }), registered.end());
                registered << w;
            }
        };
        MonthExporter exporter(settings, *m_signer, *m_schemas, o);
        for (BeneficiaryMonth m : ::month()) {
            for (PaidReceipt &r : m.receipts)
                r.date = QDate(2026, month, r.date.day());
            exporter.add(m);
        }
        return exporter.finish();
    };
    QCOMPARE(exportMonth(3, EventSettings::defaults(), QStringLiteral("marco")).rubrics, 24);
    QCOMPARE(registered.size(), 24);
    QCOMPARE(exportMonth(4, EventSettings::defaults(), QStringLiteral("abril")).rubrics, 0);

    EventSettings changed = EventSettings::defaults();
    changed.legalNatureByCnpj.insert(CnpjB, QStringLiteral("2062"));
    for (EventSettings::Role &r : changed.roles) {
        if (r.name == EventSettings::IssWithheld) {
            r.rubric = QStringLiteral("5001");
            r.table = QStringLiteral("FOLHA");
        }
    }
    const MonthExporter::Result may = exportMonth(5, changed, QStringLiteral("maio"));
    QCOMPARE(may.rubrics, 11); // 44555666's, but the ISS one now in the office's table
    const QString out = dir.filePath(QStringLiteral("maio"));
    QCOMPARE(QDir(out).entryList({QStringLiteral("S-1010-*")}, QDir::Files).size(), 11);
    const QString altered = QDir(out).filePath(QStringLiteral("S-1010-44555666-DESCINSS.xml"));
    QCOMPARE(elementTexts(altered, QStringLiteral("alteracao")).size(), 1);
    QCOMPARE(elementTexts(altered, QStringLiteral("iniValid")), QStringList{QStringLiteral("2026-03")});
    QCOMPARE(elementTexts(altered, QStringLiteral("tetoRemun")), QStringList());
    QCOMPARE(xmllintProblems(altered), QString());
    QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("S-1010-44555666-5001.xml"))));
}

void MonthExportTest::refusesAPersonWithoutBirthDate()
{
    QList<BeneficiaryMonth> months = month();
    months[3].birth = QDate();
    months << person(CnpjB, Cpf3, QStringLiteral("000009"), QStringLiteral("Dora Sem Data"), QDate(),
                     {receipt(QStringLiteral("000200"), 3, ReceiptKind::Servicos, 100, 11, 0, 0, 0, 100, 100)});
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("marco"));
    try {
        run(months, out);
        QFAIL("exported a person without a date of birth");
    } catch (const EventError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("fornecedor 000002 (Bruno Motorista)")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("fornecedor 000009 (Dora Sem Data)")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("data de nascimento")), qPrintable(e.message()));
    }
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void MonthExportTest::invalidEventWritesNothing()
{
    QList<BeneficiaryMonth> months = month();
    months[3].cnpj = QStringLiteral("4455566600019X");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("marco"));
    try {
        run(months, out);
        QFAIL("wrote an event its schema refuses");
    } catch (const EventError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("R-4010-4455566600019X-%1.xml").arg(Cpf1)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("R-4010-evt4010PagtoBeneficiarioPF")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("nrInsc")), qPrintable(e.message()));
    }
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void MonthExportTest::emptyMonthWritesNothing()
{
    QTemporaryDir dir;
    const MonthExporter::Result result = run({}, dir.filePath(QStringLiteral("vazio")));
    QCOMPARE(result.events(), 0);
    QCOMPARE(leftovers(dir.path()), QStringList());
}

void MonthExportTest::refusesAFolderWithFiles()
{
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("antigo.xml"))).open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(EventError, run(month(), dir.path()));
    QCOMPARE(leftovers(dir.path()), QStringList{QStringLiteral("antigo.xml")});
}

void MonthExportTest::refusesBadCertificate_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("daysAfterExpiry");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QByteArray("outra") << -1 << QStringLiteral("senha incorreta");
    QTest::newRow("expired") << QByteArray() << 1 << QStringLiteral("venceu em");
}

void MonthExportTest::refusesBadCertificate()
{
    QFETCH(QByteArray, password);
    QFETCH(int, daysAfterExpiry);
    QFETCH(QString, message);
    const QDateTime now = daysAfterExpiry < 0 ? QDateTime::currentDateTime()
                                              : QDateTime::currentDateTime().addDays(30 + daysAfterExpiry);
    try {
        XmlSigner::fromPkcs12(m_cert->pfx(), password.isEmpty() ? m_cert->password : password, now);
        QFAIL("certificate accepted");
    } catch (const EventError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void MonthExportTest::splitsTheBases_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("inssBase");
    QTest::addColumn<double>("irBase");
    QTest::addColumn<QStringList>("parts"); // both, inss only, ir only, neither
    QTest::newRow("service, all of it") << 1234.56 << 100.0 << 100.0
                                        << QStringList{"1234.56", "0.00", "0.00", "0.00"};
    QTest::newRow("cargo 20 / 10") << 10000.00 << 20.0 << 10.0 << QStringList{"1000.00", "1000.00", "0.00", "8000.00"};
    QTest::newRow("passengers 20 / 60") << 10000.00 << 20.0 << 60.0
                                        << QStringList{"2000.00", "0.00", "4000.00", "4000.00"};
    QTest::newRow("base truncated to the cent") << 11357.13 << 20.0 << 10.0
                                                << QStringList{"1135.71", "1135.71", "0.00", "9085.71"};
    QTest::newRow("no INSS base") << 500.00 << 0.0 << 100.0 << QStringList{"0.00", "0.00", "500.00", "0.00"};
}

void MonthExportTest::splitsTheBases()
{
    QFETCH(double, total);
    QFETCH(double, inssBase);
    QFETCH(double, irBase);
    QFETCH(QStringList, parts);
    PaidReceipt r;
    r.total = reais(total);
    r.inssBasePercent = inssBase;
    r.irBasePercent = irBase;
    const IncidenceSplit s = splitIncidence(r);
    QCOMPARE((QStringList{MoneyFormat::plain(s.both), MoneyFormat::plain(s.inssOnly), MoneyFormat::plain(s.irOnly),
                          MoneyFormat::plain(s.neither)}),
             parts);
    QCOMPARE(s.both + s.inssOnly + s.irOnly + s.neither, r.total);
}

void MonthExportTest::splitsSestSenat_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("sest");
    QTest::addColumn<qint64>("senat");
    QTest::newRow("2.5 % of 1,000.00") << qint64(2500) << qint64(1500) << qint64(1000);
    QTest::newRow("odd cent goes to SEST") << qint64(3) << qint64(2) << qint64(1);
    QTest::newRow("nothing") << qint64(0) << qint64(0) << qint64(0);
}

void MonthExportTest::splitsSestSenat()
{
    QFETCH(qint64, stored);
    QFETCH(qint64, sest);
    QFETCH(qint64, senat);
    const SestSenatParts parts = splitSestSenat(Money::fromCents(stored));
    QCOMPARE(parts.sest.cents(), sest);
    QCOMPARE(parts.senat.cents(), senat);
}

void MonthExportTest::eventIdHasTheManualsShape()
{
    const QDateTime at(QDate(2026, 4, 2), QTime(10, 30, 5));
    QCOMPARE(EventXml::eventId(QStringLiteral("11222333"), at, 7), QStringLiteral("ID1112223330000002026040210300500007"));
    QCOMPARE(EventXml::eventId(CnpjA, at, 12345), QStringLiteral("ID1112223330001812026040210300512345"));
}

QTEST_GUILESS_MAIN(MonthExportTest)
#include "tst_monthexport.moc"
