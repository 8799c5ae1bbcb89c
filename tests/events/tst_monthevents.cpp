#include "eventtools.h"

#include "support/testsupport.h"

#include "data/database.h"
#include "data/query.h"
#include "data/table.h"
#include "data/structurecheck.h"
#include "events/eventsettingsstore.h"
#include "events/monthsummary.h"

#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {
const QString CnpjA = QStringLiteral("11222333000181"); // departments 000001 and 000003
const QString CnpjB = QStringLiteral("44555666000199"); // department 000002
const QString Ana = QStringLiteral("11144477735");
const QString Bruno = QStringLiteral("52998224725");
const QString Carlos = QStringLiteral("39053344705");

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run cli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + QStringLiteral("/zelvarin-cli"), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

bool hasColumn(const Database &db, const QString &table, const QString &column)
{
    for (const auto &c : TableNames::columns(db, table)) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The receipt keeps in Cpf the CPF of the department's ordenador, as issuing
// does; the events must take the supplier's.
void receipt(const Database &db, const QString &cod, const QString &forn, const QString &sec,
             const QString &serv, const QString &tipo, const QString &data, double total, double inss, double iss,
             double irrf, double sestSenat, double encargos, double baseIr)
{
    const QString ordenadorCpf = QStringLiteral("98765432100");
    const double liquido = total - inss - iss - irrf - sestSenat;
    Query(db, QStringLiteral("INSERT INTO \"tbRecibos.DB\" (Cod, Forn, Cpf, Secretaria, Serv, Tipo, Data, Total, Inss, "
                             "Iss, Irrf, SestSenat, Encargos, Liquido, BaseIR, Imprimir) VALUES (:cod, :forn, :cpf, "
                             ":sec, :serv, :tipo, :data, :total, :inss, :iss, :irrf, :ss, :enc, :liq, :bir, 0)"))
        .bind("cod", cod).bind("forn", forn).bind("cpf", ordenadorCpf).bind("sec", sec).bind("serv", serv).bind("tipo", tipo)
        .bind("data", data).bind("total", total).bind("inss", inss).bind("iss", iss).bind("irrf", irrf)
        .bind("ss", sestSenat).bind("enc", encargos).bind("liq", liquido).bind("bir", baseIr)
        .exec();
}

// March 2026: Ana (services in two departments of one CNPJ), Bruno (cargo and
// passenger transport), Carlos (rent from both CNPJs, no date of birth); a
// receipt in February and one in April stay out.
void seed(const Database &db)
{
    for (const char *column : {"SestSenat", "Encargos"}) { // until the receipts carry them
        if (!hasColumn(db, QStringLiteral("tbRecibos"), QString::fromLatin1(column)))
            db.exec(QStringLiteral("ALTER TABLE tbRecibos ADD %1 %2").arg(QString::fromLatin1(column),
                                                                          db.isServer() ? "NUMERIC(15,2)" : "REAL"));
    }
    db.exec(QStringLiteral("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000001', 'PREFEITURA', '11.222.333/0001-81'), "
                           "('000002', 'SAUDE', '44.555.666/0001-99'), ('000003', 'EDUCACAO', '11222333000181'), "
                           "('000004', 'OBRAS', '')"));
    db.exec(QStringLiteral("INSERT INTO tbForn (CODIGO, NOME, CPF, Nascimento) VALUES "
                           "('000001', 'ANA LIMA', '111.444.777-35', '1980-05-17'), "
                           "('000002', 'BRUNO SOUZA', '529.982.247-25', '1975-01-02'), "
                           "('000003', 'CARLOS MELO', '390.533.447-05', NULL), "
                           "('000004', 'DORA SEM DATA', '123.456.789-09', NULL)"));
    db.exec(QStringLiteral("INSERT INTO tbServicos (Doc, Tipo, BaseIR, BaseInss, Inss, Iss) VALUES "
                           "('000001', 'SERVIÇOS', 100, 100, 11, 5), ('000002', 'TRANSPORTES', 10, 20, 11, 0), "
                           "('000003', 'TRANSPORTES', 60, 20, 11, 0), ('000004', 'ALUGUEL DE IMÓVEIS', 100, 0, 0, 0)"));
    const QString s = QStringLiteral("SERVIÇOS"), t = QStringLiteral("TRANSPORTES"), r = QStringLiteral("ALUGUEL DE IMÓVEIS");
    receipt(db, "000010", "000001", "000001", "000001", s, "2026-03-05", 1000.00, 110.00, 50.00, 0, 0, 0, 100);
    receipt(db, "000011", "000001", "000003", "000001", s, "2026-03-18", 500.00, 55.00, 25.00, 0, 0, 0, 100);
    receipt(db, "000012", "000002", "000002", "000002", t, "2026-03-09", 5000.00, 110.00, 0, 0, 25.00, 0, 10);
    receipt(db, "000013", "000002", "000002", "000003", t, "2026-03-12", 2000.00, 44.00, 0, 12.34, 10.00, 0, 60);
    receipt(db, "000014", "000003", "000002", "000004", r, "2026-03-20", 6000.00, 0, 0, 394.54, 0, 500.00, 100);
    receipt(db, "000015", "000003", "000001", "000004", r, "2026-03-25", 3000.00, 0, 0, 100.00, 0, 0, 100);
    receipt(db, "000009", "000001", "000001", "000001", s, "2026-02-27", 700.00, 77.00, 35.00, 0, 0, 0, 100);
    receipt(db, "000016", "000001", "000001", "000001", s, "2026-04-01", 800.00, 88.00, 40.00, 0, 0, 0, 100);
}

qint64 cents(const QString &text)
{
    QString t = text;
    t.replace(u',', u'.');
    Money m;
    return Money::parse(t, &m) ? m.cents() : -1;
}

qint64 sumOf(const QStringList &values)
{
    qint64 sum = 0;
    for (const QString &v : values)
        sum += cents(v);
    return sum;
}

// vrRubr summed for the rubric codes given.
qint64 rubricSum(const QString &file, const QStringList &codes)
{
    const QStringList c = elementTexts(file, QStringLiteral("codRubr"));
    const QStringList v = elementTexts(file, QStringLiteral("vrRubr"));
    qint64 sum = 0;
    for (int i = 0; i < c.size(); ++i) {
        if (codes.contains(c[i]))
            sum += cents(v[i]);
    }
    return sum;
}

// Sums over the month's receipts, in centavos: Total, Inss, Irrf, Iss, SestSenat, Liquido, count.
QList<qint64> sqlSums(const Database &db, const QString &supplier, const QStringList &departments, bool rent)
{
    Query q(db, QStringLiteral("SELECT SUM(Total), SUM(Inss), SUM(Irrf), SUM(Iss), SUM(SestSenat), SUM(Liquido), COUNT(*) "
                               "FROM tbRecibos WHERE Data >= '2026-03-01' AND Data < '2026-04-01' AND Forn = :forn "
                               "AND Secretaria IN ('%1') AND Tipo %2 'ALUGUEL DE IMÓVEIS'")
                    .arg(departments.join(QStringLiteral("', '")), rent ? QStringLiteral("=") : QStringLiteral("<>")));
    q.bind("forn", supplier).exec();
    q.next();
    QList<qint64> out;
    for (int i = 0; i < 6; ++i)
        out << Money::fromReais(q.value(i).toDouble()).cents();
    out << q.value(6).toLongLong();
    return out;
}
} // namespace

class MonthEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eventsEqualTheReceipts();
    void idsStayUniqueAcrossPrograms();
    void centralisedSourceIsAnEstablishment();
    void refusesSupplierWithoutBirthDate();
    void refusesDepartmentWithoutCnpj();
    void monthWithoutReceiptsWritesNothing();
    void summaryEqualsTheReceipts();
    void summaryPdf();
    void dueDates_data();
    void dueDates();
    void structureCheckAddsEventSettings();

private:
    QStringList eventArgs(const QString &out, const QString &month = QStringLiteral("03/2026")) const;
    std::optional<TestCertificate> m_cert;
    std::unique_ptr<TempDatabase> m_db;
};

void MonthEventsTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("ZELVARIN_BINARY_DIR").isEmpty(), "ZELVARIN_BINARY_DIR is not set");
    QVERIFY2(QFileInfo(schemaFolder()).isDir(), qPrintable(QStringLiteral("no schemas at ") + schemaFolder()));
    m_cert.emplace();
    QVERIFY2(m_cert->error.isEmpty(), qPrintable(m_cert->error));
}

void MonthEventsTest::init()
{
    m_db = std::make_unique<TempDatabase>();
    seed(*m_db->db);
}

void MonthEventsTest::cleanup()
{
    m_db.reset();
}

QStringList MonthEventsTest::eventArgs(const QString &out, const QString &month) const
{
    return {QStringLiteral("eventos"), QStringLiteral("--database"), m_db->path, QStringLiteral("--mes"), month,
            QStringLiteral("--certificado"), m_cert->pfx(), QStringLiteral("--senha-arquivo"), m_cert->passwordFile(),
            QStringLiteral("--saida"), out}; // the schemas beside the program, as installed
}

void MonthEventsTest::eventsEqualTheReceipts()
{
    // This office closes the period; Bruno has an occupation of his own,
    // Carlos four dependants.
    EventSettings settings = EventSettingsStore::load(*m_db->db);
    settings.closesPeriod = true;
    settings.responsible = {QStringLiteral("Maria da Contabilidade"), Ana, {}, {}};
    EventSettingsStore::save(*m_db->db, settings);
    m_db->db->exec(QStringLiteral("UPDATE tbForn SET Cbo = '782310' WHERE CODIGO = '000002'"));
    m_db->db->exec(QStringLiteral("UPDATE tbForn SET DEP = '4' WHERE CODIGO = '000003'"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("eventos-2026-03"));
    const Run run = cli(eventArgs(out));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("2 S-1200, 2 S-1210, 2 R-4010, 2 R-4099")), qPrintable(run.out));

    QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    // Each employer's twelve rubrics are registered before its first S-1200.
    QCOMPARE(files.filter(QRegularExpression(QStringLiteral("^S-1010-"))).size(), 24);
    files = files.filter(QRegularExpression(QStringLiteral("^(?!S-1010-)")));
    const QStringList expected{
        QStringLiteral("R-4010-%1-%2.xml").arg(CnpjA, Carlos), QStringLiteral("R-4010-%1-%2.xml").arg(CnpjB, Carlos),
        QStringLiteral("R-4099-%1.xml").arg(CnpjA),            QStringLiteral("R-4099-%1.xml").arg(CnpjB),
        QStringLiteral("S-1200-%1-%2.xml").arg(CnpjA, Ana),    QStringLiteral("S-1200-%1-%2.xml").arg(CnpjB, Bruno),
        QStringLiteral("S-1210-%1-%2.xml").arg(CnpjA, Ana),    QStringLiteral("S-1210-%1-%2.xml").arg(CnpjB, Bruno),
    };
    QCOMPARE(files, expected);
    for (const QString &name : files) {
        const QString file = QDir(out).filePath(name);
        QCOMPARE(xmllintProblems(file), QString());
        QCOMPARE(signatureProblems(file, m_cert->certPem()), QString());
    }

    const Database &db = *m_db->db;
    const QStringList earnings{"SERVICOS", "VIAGENS", "FRETECARGA", "FRETEPASS", "BASEINSS", "BASEIRRF", "NAOTRIB"};
    struct Person
    {
        QString cnpj;
        QString cpf;
        QString supplier;
        QStringList departments;
    };
    for (const Person &p : {Person{CnpjA, Ana, "000001", {"000001", "000003"}}, Person{CnpjB, Bruno, "000002", {"000002"}}}) {
        const QList<qint64> sql = sqlSums(db, p.supplier, p.departments, false);
        const QString remun = QDir(out).filePath(QStringLiteral("S-1200-%1-%2.xml").arg(p.cnpj, p.cpf));
        QCOMPARE(rubricSum(remun, earnings), sql[0]);
        QCOMPARE(rubricSum(remun, {"DESCINSS"}), sql[1]);
        QCOMPARE(rubricSum(remun, {"DESCIRRF"}), sql[2]);
        QCOMPARE(rubricSum(remun, {"DESCISS"}), sql[3]);
        QCOMPARE(rubricSum(remun, {"DESCSEST", "DESCSENAT"}), sql[4]);
        QCOMPARE(qint64(elementTexts(remun, QStringLiteral("dmDev")).size()), sql[6]);
        const QString paid = QDir(out).filePath(QStringLiteral("S-1210-%1-%2.xml").arg(p.cnpj, p.cpf));
        QCOMPARE(sumOf(elementTexts(paid, QStringLiteral("vrLiq"))), sql[5]);
        QCOMPARE(qint64(elementTexts(paid, QStringLiteral("infoPgto")).size()), sql[6]);
    }
    for (const Person &p : {Person{CnpjA, Carlos, "000003", {"000001", "000003"}}, Person{CnpjB, Carlos, "000003", {"000002"}}}) {
        const QList<qint64> sql = sqlSums(db, p.supplier, p.departments, true);
        const QString rent = QDir(out).filePath(QStringLiteral("R-4010-%1-%2.xml").arg(p.cnpj, p.cpf));
        QCOMPARE(sumOf(elementTexts(rent, QStringLiteral("vlrRendBruto"))), sql[0]);
        QCOMPARE(sumOf(elementTexts(rent, QStringLiteral("vlrIR"))), sql[2]);
        QCOMPARE(qint64(elementTexts(rent, QStringLiteral("infoPgto")).size()), sql[6]);
    }
    QCOMPARE(elementTexts(QDir(out).filePath(expected[5]), QStringLiteral("codCBO")),
             (QStringList{QStringLiteral("782310"), QStringLiteral("782310")}));
    QCOMPARE(elementTexts(QDir(out).filePath(expected[4]), QStringLiteral("codCBO")),
             (QStringList{QStringLiteral("514320"), QStringLiteral("514320")}));
    // Four dependants at 189.59, with the first payment of each source.
    for (const int i : {0, 1}) {
        QCOMPARE(elementTexts(QDir(out).filePath(expected[i]), QStringLiteral("indTpDeducao")), QStringList{QStringLiteral("7")});
        QCOMPARE(elementTexts(QDir(out).filePath(expected[i]), QStringLiteral("vlrDeducao")), QStringList{QStringLiteral("758,36")});
    }
    QCOMPARE(elementTexts(QDir(out).filePath(expected[2]), QStringLiteral("nmResp")),
             QStringList{QStringLiteral("Maria da Contabilidade")});
    // Charges come off the taxable rent: 6,000.00 - 500.00.
    QCOMPARE(elementTexts(QDir(out).filePath(expected[1]), QStringLiteral("vlrRendTrib")), QStringList{QStringLiteral("5500,00")});
    // Two departments, one CNPJ: one establishment, two lotações.
    QCOMPARE(elementTexts(QDir(out).filePath(expected[4]), QStringLiteral("codLotacao")),
             (QStringList{QStringLiteral("000001"), QStringLiteral("000003")}));
}

// Two programs exporting the same month at the same moment: the numbers of
// the ids come from one sequence in the database, so no id is given twice;
// storing the settings again does not restart it.
void MonthEventsTest::idsStayUniqueAcrossPrograms()
{
    QTemporaryDir dir;
    // A first month registers the rubrics: the next ones send none.
    const Run first = cli(eventArgs(dir.filePath(QStringLiteral("antes"))));
    QVERIFY2(first.status == 0, qPrintable(first.err));
    QVERIFY2(first.out.contains(QStringLiteral(": 24 S-1010, 2 S-1200")), qPrintable(first.out));
    QList<QProcess *> runs;
    for (const char *name : {"um", "dois"}) {
        auto *p = new QProcess(this);
        p->start(qEnvironmentVariable("ZELVARIN_BINARY_DIR") + QStringLiteral("/zelvarin-cli"),
                 eventArgs(dir.filePath(QString::fromLatin1(name))));
        runs << p;
    }
    QSet<QString> ids;
    int events = 0;
    for (const char *name : {"um", "dois"}) {
        QProcess *p = runs.takeFirst();
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        const QString out = dir.filePath(QString::fromLatin1(name));
        for (const QString &file : QDir(out).entryList(QDir::Files)) {
            QFile f(QDir(out).filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const auto m = QRegularExpression(QStringLiteral(" [iI]d=\"(ID[0-9]{34})\"")).match(QString::fromUtf8(f.readAll()));
            QVERIFY2(m.hasMatch(), qPrintable(file));
            ids.insert(m.captured(1));
            ++events;
        }
        delete p;
    }
    QCOMPARE(events, 12); // 2 S-1200, 2 S-1210, 2 R-4010 each, no S-1010
    QCOMPARE(ids.size(), events);

    const Database &db = *m_db->db;
    const qint64 reserved = EventSettingsStore::reserveEventIds(db, 10);
    EventSettingsStore::save(db, EventSettingsStore::load(db));
    QCOMPARE(EventSettingsStore::reserveEventIds(db, 1), reserved + 10);
}

// A municipality that reports centrally declares a fund with a root of its
// own as one of its establishments: one employer, one S-1200 per person with
// a demonstrative per receipt of either CNPJ, one contributor in EFD-Reinf.
void MonthEventsTest::centralisedSourceIsAnEstablishment()
{
    const Database &db = *m_db->db;
    EventSettings settings = EventSettingsStore::load(db);
    settings.declarantByCnpj.insert(CnpjB, CnpjA);
    EventSettingsStore::save(db, settings);
    QCOMPARE(EventSettingsStore::load(db).declarant(CnpjB), CnpjA);
    // Bruno is paid by both: his receipts of the two roots make one month.
    receipt(db, "000030", "000002", "000001", "000001", QStringLiteral("SERVIÇOS"), "2026-03-22", 400.00, 44.00,
            20.00, 0, 0, 0, 100);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("eventos"));
    const Run run = cli(eventArgs(out));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral(": 12 S-1010, 2 S-1200, 2 S-1210, 2 R-4010")), qPrintable(run.out));
    const QString bruno = QDir(out).filePath(QStringLiteral("S-1200-%1-%2.xml").arg(CnpjA, Bruno));
    QCOMPARE(elementTexts(bruno, QStringLiteral("nrInsc")), (QStringList{QStringLiteral("11222333"), CnpjA, CnpjB, CnpjB}));
    QCOMPARE(elementTexts(bruno, QStringLiteral("ideDmDev")),
             (QStringList{QStringLiteral("000030"), QStringLiteral("000012"), QStringLiteral("000013")}));
    const QString rent = QDir(out).filePath(QStringLiteral("R-4010-%1-%2.xml").arg(CnpjB, Carlos));
    QCOMPARE(elementTexts(rent, QStringLiteral("nrInsc")), QStringList{QStringLiteral("11222333")});
    QCOMPARE(elementTexts(rent, QStringLiteral("nrInscEstab")), QStringList{CnpjB});
    for (const QString &file : QDir(out).entryList({QStringLiteral("S-1200*"), QStringLiteral("R-4010*")}, QDir::Files))
        QCOMPARE(xmllintProblems(QDir(out).filePath(file)), QString());
}

void MonthEventsTest::refusesSupplierWithoutBirthDate()
{
    receipt(*m_db->db, "000020", "000004", "000002", "000001", QStringLiteral("SERVIÇOS"),
            "2026-03-10", 300.00, 33.00, 15.00, 0, 0, 0, 100);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("eventos"));
    const Run run = cli(eventArgs(out));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("fornecedor 000004 (DORA SEM DATA)")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("data de nascimento")), qPrintable(run.err));
    QVERIFY(!run.err.contains(QStringLiteral("CARLOS"))); // rent needs no date of birth
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void MonthEventsTest::refusesDepartmentWithoutCnpj()
{
    receipt(*m_db->db, "000021", "000001", "000004", "000001", QStringLiteral("SERVIÇOS"), "2026-03-11", 200.00,
            22.00, 10.00, 0, 0, 0, 100);
    QTemporaryDir dir;
    const Run run = cli(eventArgs(dir.filePath(QStringLiteral("eventos"))));
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("secretaria 000004")), qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void MonthEventsTest::monthWithoutReceiptsWritesNothing()
{
    QTemporaryDir dir;
    const Run run = cli(eventArgs(dir.filePath(QStringLiteral("eventos")), QStringLiteral("01/2026")));
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("Nenhum recibo em 01/2026")), qPrintable(run.out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void MonthEventsTest::summaryEqualsTheReceipts()
{
    // A department without CNPJ is a paying source of its own here.
    receipt(*m_db->db, "000021", "000001", "000004", "000001", QStringLiteral("SERVIÇOS"), "2026-03-11", 200.00,
            22.00, 10.00, 0, 0, 0, 100);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("resumo.csv"));
    const Run run = cli({QStringLiteral("report"), QStringLiteral("resumo-mes"), QStringLiteral("--database"), m_db->path,
                         QStringLiteral("--mes"), QStringLiteral("03/2026"), QStringLiteral("--csv"), csv});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("cnpj;fonte;item;codigo;secretaria;valor;vencimento"));

    // (cnpj, item start) -> (amount, due)
    QMap<QString, QPair<qint64, QString>> got;
    qint64 sum = 0;
    // After the total, the sending deadlines: both the 15th (15/04/2026 is a
    // Wednesday).
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("PRAZO;;Envio dos eventos ao eSocial (S-1200, S-1210);;;;15/04/2026"),
                          QStringLiteral("PRAZO;;Envio dos eventos à EFD-Reinf (R-4010);;;;15/04/2026")}));
    lines = lines.mid(0, lines.size() - 2);
    for (const QString &line : lines.mid(1, lines.size() - 2)) {
        const QStringList f = line.split(u';');
        QCOMPARE(f.size(), 7);
        const QString key = f[0] + u'|' + (f[3].isEmpty() ? f[2].section(u' ', 0, 1) : f[3]) + u'|' + f[4];
        got.insert(key, {cents(f[5]), f[6]});
        sum += cents(f[5]);
    }
    QVERIFY(lines.last().startsWith(QStringLiteral("TOTAL;")));
    QCOMPARE(cents(lines.last().section(u';', 5, 5)), sum);

    const Database &db = *m_db->db;
    auto sql = [&](const QString &what, const QString &where) {
        Query q(db, QStringLiteral("SELECT SUM(%1) FROM tbRecibos WHERE Data >= '2026-03-01' AND Data < '2026-04-01' AND %2")
                        .arg(what, where));
        return Money::fromReais(q.scalar().toDouble()).cents();
    };
    const QString a = QStringLiteral("Secretaria IN ('000001', '000003')");
    const QString b = QStringLiteral("Secretaria = '000002'");
    const QString notRent = QStringLiteral(" AND Tipo <> 'ALUGUEL DE IMÓVEIS'");
    const QString rent = QStringLiteral(" AND Tipo = 'ALUGUEL DE IMÓVEIS'");
    // Every DARF by the 20th, the rent's IRRF (3208) too.
    const QString day20 = QStringLiteral("20/04/2026");
    QCOMPARE(got.value(CnpjA + "|INSS retido|"), qMakePair(sql("Inss", a + notRent), day20));
    QCOMPARE(got.value(CnpjB + "|INSS retido|"), qMakePair(sql("Inss", b + notRent), day20));
    // 20 % of the INSS bases: 1,500.00 of services; 20 % of 7,000.00 of freight.
    QCOMPARE(got.value(CnpjA + "|INSS patronal|"), qMakePair(qint64(30000), day20));
    QCOMPARE(got.value(CnpjB + "|INSS patronal|"), qMakePair(qint64(28000), day20));
    QCOMPARE(got.value(CnpjB + "|SEST/SENAT retidos|"), qMakePair(sql("SestSenat", b), day20));
    QCOMPARE(got.value(CnpjB + "|0588|"), qMakePair(sql("Irrf", b + notRent), day20));
    QCOMPARE(got.value(CnpjA + "|3208|"), qMakePair(sql("Irrf", a + rent), day20));
    QCOMPARE(got.value(CnpjB + "|3208|"), qMakePair(sql("Irrf", b + rent), day20));
    QCOMPARE(got.value(CnpjA + "|ISS retido|000001"), qMakePair(sql("Iss", "Secretaria = '000001'"), QString()));
    QCOMPARE(got.value(CnpjA + "|ISS retido|000003"), qMakePair(sql("Iss", "Secretaria = '000003'"), QString()));
    QCOMPARE(got.value("|INSS retido|"), qMakePair(sql("Inss", "Secretaria = '000004'"), day20));
    QVERIFY(!got.contains(CnpjA + "|0588|")); // no IRRF withheld there: no line
    QCOMPARE(got.value("|INSS patronal|"), qMakePair(qint64(4000), day20));
    QCOMPARE(got.value("|ISS retido|000004"), qMakePair(sql("Iss", "Secretaria = '000004'"), QString()));
    QCOMPARE(got.size(), 13);
}

void MonthEventsTest::summaryPdf()
{
    const MonthSummary::Summary summary = MonthSummary::load(*m_db->db, 2026, 3);
    QCOMPARE(summary.receipts, 6);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("resumo.pdf"));
    const Run run = cli({QStringLiteral("report"), QStringLiteral("resumo-mes"), QStringLiteral("--database"), m_db->path,
                         QStringLiteral("--mes"), QStringLiteral("03/2026"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const ToolRun text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QCOMPARE(text.code, 0);
    QVERIFY2(text.output.contains(QStringLiteral("RESUMO DO MÊS - 03/2026")), qPrintable(text.output));
    QVERIFY2(text.output.contains(QStringLiteral("11.222.333/0001-81")), qPrintable(text.output));
    QVERIFY2(text.output.contains(QStringLiteral("3208")), qPrintable(text.output));
    QVERIFY2(text.output.contains(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(summary.total().toReais(), 'f', 2)),
             qPrintable(text.output));
}

void MonthEventsTest::dueDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("due");
    QTest::newRow("a Monday stays") << 2026 << 3 << 20 << QDate(2026, 4, 20);
    QTest::newRow("Saturday goes to Friday") << 2026 << 5 << 20 << QDate(2026, 6, 19);
    QTest::newRow("Sunday goes to Friday") << 2026 << 1 << 15 << QDate(2026, 2, 13);
    QTest::newRow("December into January") << 2026 << 12 << 20 << QDate(2027, 1, 20);
    // 20 November, a national holiday since 2024, on a Friday.
    QTest::newRow("Black Consciousness Day") << 2026 << 10 << 20 << QDate(2026, 11, 19);
    QTest::newRow("not a holiday before 2024") << 2023 << 10 << 20 << QDate(2023, 11, 20);
    // 2025: Sunday the 20th, then Good Friday (Easter on 20 April).
    QTest::newRow("weekend, then Good Friday") << 2025 << 3 << 20 << QDate(2025, 4, 17);
    // The days that follow Easter: Corpus Christi 2027 (27 May), Carnival
    // 2024 (Monday 12 and Tuesday 13 February, after a weekend).
    QTest::newRow("Corpus Christi") << 2027 << 4 << 27 << QDate(2027, 5, 26);
    QTest::newRow("Carnival Tuesday") << 2024 << 1 << 13 << QDate(2024, 2, 9);
    QTest::newRow("Christmas on a Friday") << 2026 << 11 << 25 << QDate(2026, 12, 24);
    QTest::newRow("Tiradentes") << 2026 << 3 << 21 << QDate(2026, 4, 20);
}

void MonthEventsTest::dueDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, due);
    QCOMPARE(MonthSummary::dueDate(year, month, day), due);
}

// A database made before the events: the check adds the supplier's date of
// birth and the settings table, keeping the rows, and the defaults hold.
void MonthEventsTest::structureCheckAddsEventSettings()
{
    const Database &db = *m_db->db;
    db.exec(QStringLiteral("DROP TABLE tbEventos"));
    db.exec(QStringLiteral("ALTER TABLE tbForn DROP COLUMN Nascimento"));
    db.exec(QStringLiteral("ALTER TABLE tbForn DROP COLUMN Cbo"));
    QVERIFY(!hasColumn(db, QStringLiteral("tbForn"), QStringLiteral("Nascimento")));
    QCOMPARE(EventSettingsStore::load(db).lotacao(QStringLiteral("000002")), QStringLiteral("000002"));
    QCOMPARE(upgradeStructure(db), QString());
    QVERIFY(hasColumn(db, QStringLiteral("tbForn"), QStringLiteral("Nascimento")));
    QVERIFY(hasColumn(db, QStringLiteral("tbForn"), QStringLiteral("Cbo")));
    QCOMPARE(Query(db, QStringLiteral("SELECT count(*) FROM \"tbForn.DB\"")).scalar().toInt(), 4);
    EventSettings settings = EventSettingsStore::load(db);
    settings.lotacaoByDepartment.insert(QStringLiteral("000002"), QStringLiteral("LOT2"));
    EventSettingsStore::save(db, settings);
    QCOMPARE(EventSettingsStore::load(db).lotacao(QStringLiteral("000002")), QStringLiteral("LOT2"));
    QCOMPARE(upgradeStructure(db), QString()); // twice changes nothing
    QCOMPARE(EventSettingsStore::load(db).lotacao(QStringLiteral("000002")), QStringLiteral("LOT2"));
}

QTEST_GUILESS_MAIN(MonthEventsTest)
#include "tst_monthevents.moc"
