#include "eventtools.h"

#include "events/eventerror.h"
#include "events/eventxml.h"
#include "events/monthexport.h"
#include "registries/receiptkind.h"

#include <QTest>
#include <QXmlStreamReader>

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

BeneficiaryMonth person(const QString &cnpj, const QString &cpf, const QString &supplier, const QString &name,
                        QDate birth, QList<PaidReceipt> receipts)
{
    return BeneficiaryMonth{cnpj, cpf, name, birth, supplier, std::move(receipts)};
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
               {receipt(QStringLiteral("000103"), 10, ReceiptKind::AluguelDeImoveis, 3000.00, 0, 0, 100.00, 0, 0, 100, 250.00)}),
        person(CnpjB, Cpf1, QStringLiteral("000002"), QStringLiteral("Bruno Motorista"), QDate(1975, 1, 2),
               {receipt(QStringLiteral("000104"), 12, ReceiptKind::Transportes, 2000.00, 44.00, 0, 12.34, 10.00, 20, 60),
                receipt(QStringLiteral("000105"), 20, ReceiptKind::AluguelDeImoveis, 6000.00, 0, 0, 394.54, 0, 0, 100, 500.00)}),
    };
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
    const MonthExporter::Result result = run(month(), out);

    const QStringList expected{
        QStringLiteral("R-4010-%1-%2.xml").arg(CnpjA, Cpf3),  QStringLiteral("R-4010-%1-%2.xml").arg(CnpjB, Cpf1),
        QStringLiteral("R-4099-%1.xml").arg(CnpjA),           QStringLiteral("R-4099-%1.xml").arg(CnpjB),
        QStringLiteral("S-1200-%1-%2.xml").arg(CnpjA, Cpf2),  QStringLiteral("S-1200-%1-%2.xml").arg(CnpjB, Cpf1),
        QStringLiteral("S-1210-%1-%2.xml").arg(CnpjA, Cpf2),  QStringLiteral("S-1210-%1-%2.xml").arg(CnpjB, Cpf1),
    };
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(result.events(), 8);
    QCOMPARE(leftovers(m_dir.path()), QStringList{QStringLiteral("marco")});

    QSet<QString> ids;
    for (const QString &name : expected) {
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
    // A person with rent only needs no date of birth.
    QCOMPARE(elementTexts(QDir(out).filePath(expected[0]), QStringLiteral("dtFG")), QStringList{QStringLiteral("2026-03-10")});
    QCOMPARE(elementTexts(QDir(out).filePath(expected[2]), QStringLiteral("fechRet")), QStringList{QStringLiteral("0")});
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
