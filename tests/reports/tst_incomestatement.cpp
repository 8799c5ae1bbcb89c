#include "layout/reportfixture.h"
#include "support/testsupport.h"

#include "data/query.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "layout/layoutengine.h"
#include "reports/incomestatement.h"
#include "reports/payingsourcestore.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

// The annual income statement over a year issued through receipt generation:
// two departments sharing one CNPJ, one with a CNPJ of its own named in
// tbFontes, one without CNPJ; one person under two supplier codes, a landlord
// paid rent (with charges) and a service, cargo transport, and old receipts
// with an empty BaseIR; receipts of the years around it.
class TstIncomeStatement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(!sourceDir().isEmpty(), NoSourceDir); }
    void init();
    void cleanup() { m_db.reset(); }
    void oneStatementPerSourceAndPerson();
    void totalsEqualTheReceiptsPerCnpj();
    void amountsFollowTheRules_data();
    void amountsFollowTheRules();
    void receiptWithoutPayerTakesTheRegisters();
    void filtersKeepWholeStatements_data();
    void filtersKeepWholeStatements();
    void sourceNameIsSetPerCnpj();
    void csvHeaderLinesAndTotal();
    void pdfFollowsTheModel();
    void pdfMemoryStaysFlat();

private:
    std::unique_ptr<TempDatabase> m_db;
};

namespace {

const QString Year = QStringLiteral("Data BETWEEN '2026-01-01' AND '2026-12-31'");
const QString SharedCnpj = QStringLiteral("12345678000190");
const QString WaterCnpj = QStringLiteral("98765432000110");
const QString AnaCpf = QStringLiteral("52998224725");

BatchEntry entry(const QString &doc, const QString &forn, const QString &sec, const QString &kind, double baseIr,
                 double baseInss, qint64 cents, const QDate &date, qint64 chargeCents = 0)
{
    BatchEntry e;
    e.Doc = doc;
    e.payment.beneficiary = forn;
    e.payment.payingSource = sec;
    e.payment.amount = Money::fromCents(cents);
    e.payment.date = date;
    e.payment.rates.irBase = baseIr;
    e.payment.rates.inssBase = baseInss;
    e.payment.rates.inss = kind == ReceiptKind::AluguelDeImoveis ? 0 : 11;
    e.payment.rates.iss = kind == ReceiptKind::Servicos ? 5 : 0;
    e.payment.kind = kind;
    e.payment.rentCharges = Money::fromCents(chargeCents);
    return e;
}

QString plain(const QVariant &reais)
{
    return MoneyFormat::plain(Money::fromReais(reais.toDouble()));
}

QString amounts(const IncomeStatement::Amounts &a)
{
    return QStringList{MoneyFormat::plain(a.gross), MoneyFormat::plain(a.taxable), MoneyFormat::plain(a.inss),
                       MoneyFormat::plain(a.irrf), MoneyFormat::plain(a.sestSenat), MoneyFormat::plain(a.charges)}
        .join(u' ');
}

const IncomeStatement::Statement *find(const QList<IncomeStatement::Statement> &statements, const QString &nome,
                                       const QString &fonte)
{
    for (const auto &s : statements) {
        if (s.nome == nome && s.fonte == fonte)
            return &s;
    }
    return nullptr;
}

// The peak resident memory of a program run to its end, in MB; -1 when it
// could not run or failed.
double childPeakMB(const QString &program, const QStringList &args)
{
    QList<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &a : args)
        texts << a.toLocal8Bit();
    QVector<char *> argv;
    for (QByteArray &t : texts)
        argv << t.data();
    argv << nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

} // namespace

void TstIncomeStatement::init()
{
    m_db = std::make_unique<TempDatabase>();
    const Database &db = *m_db->db;
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ, Ordenador, TituloOrd, CpfOrdenador, CIDADE, Estado) VALUES "
            "('000001', 'SECRETARIA DE SAUDE', '12345678000190', 'MARIA PEREIRA', 'SECRETARIA DE SAUDE', "
            "'52998224725', 'TORVALINDA', 'MG'), "
            "('000002', 'SECRETARIA DE EDUCACAO', '12.345.678/0001-90', 'PAULO REIS', 'SECRETARIO DE EDUCACAO', "
            "'12345678909', 'TORVALINDA', 'MG'), "
            "('000003', 'SAAE', '98.765.432/0001-10', 'LUIZ COSTA', 'DIRETOR', '11144477735', 'TORVALINDA', 'MG'), "
            "('000004', 'CONSELHO TUTELAR', '', 'RITA SOUZA', 'COORDENADORA', '98765432100', 'TORVALINDA', 'MG')");
    // One person under two codes (the CPF masked in one).
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES ('000001', 'ANA LIMA', '52998224725', '0'), "
            "('000002', 'ANA LIMA', '529.982.247-25', '0'), ('000003', 'JOAO ALVES', '12345678909', '0'), "
            "('000004', 'ZECA', '', '0')");
    db.exec("INSERT INTO tbFontes (CNPJ, Nome) VALUES ('98765432000110', 'ÁGUAS MUNICIPAIS DE TORVALINDA')");
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) VALUES "
            "('000001', '000001', '000001', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000002', '000001', '000001', 'TRANSPORTES', 11, 0, 10, 20), "
            "('000003', '000002', '000002', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000004', '000003', '000001', 'ALUGUEL DE IMÓVEIS', 0, 0, 100, 0), "
            "('000005', '000004', '000004', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000006', '000001', '000003', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000007', '000003', '000001', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000008', '000004', '000004', 'TRANSPORTES', 11, 0, 60, 20)");
    const QString s = ReceiptKind::Servicos, t = ReceiptKind::Transportes, a = ReceiptKind::AluguelDeImoveis;
    ReceiptGenerator(db).generate({
        entry("000001", "000001", "000001", s, 100, 100, 100000, QDate(2025, 12, 31)), // the year before
        entry("000001", "000001", "000001", s, 100, 100, 600000, QDate(2026, 1, 10)),
        entry("000002", "000001", "000001", t, 10, 20, 100000, QDate(2026, 1, 20)),
        entry("000003", "000002", "000002", s, 100, 100, 400000, QDate(2026, 3, 9)),
        entry("000004", "000003", "000001", a, 100, 0, 600000, QDate(2026, 3, 5), 50000),
        entry("000007", "000003", "000001", s, 100, 100, 100000, QDate(2026, 4, 2)),
        entry("000006", "000001", "000003", s, 100, 100, 200000, QDate(2026, 3, 9)),
        entry("000005", "000004", "000004", s, 100, 100, 100000, QDate(2026, 5, 5)),
        entry("000001", "000001", "000001", s, 100, 100, 100000, QDate(2027, 1, 1)), // the year after
    });
    // Imported from the old tables without a BaseIR: a passenger transport
    // (its service's 60 %) and a service whose service is gone (100 %).
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Serv, Tipo, Data, Total, Inss, Iss, Irrf, Liquido, BaseIR, "
            "CpfForn, CnpjFonte) VALUES "
            "('000900', '000004', '000004', '000008', 'TRANSPORTES', '2026-06-01', 500.00, 11.00, 0, 0, 489.00, NULL, "
            "'', ''), "
            "('000901', '000004', '000004', '000099', 'SERVIÇOS', '2026-06-02', 200.00, 22.00, 0, 0, 178.00, NULL, "
            "'', '')");
}

void TstIncomeStatement::oneStatementPerSourceAndPerson()
{
    QStringList got;
    for (const auto &st : IncomeStatement::load(*m_db->db, {.year = 2026}))
        got << QStringList{st.fonte, st.cnpj, st.nome, st.cpf, IncomeStatement::natureText(st),
                           QString::number(st.total().receipts)}
                   .join(u'|');
    // Sources by name in the program's order (Á with the A's), then persons:
    // the shared CNPJ is named after its lowest department, the CPF after its
    // lowest supplier code.
    const QString work = QStringLiteral("Rendimentos do trabalho sem vínculo empregatício (código 0588)");
    QCOMPARE(got, (QStringList{
                      "ÁGUAS MUNICIPAIS DE TORVALINDA|98765432000110|ANA LIMA|52998224725|" + work + "|1",
                      "CONSELHO TUTELAR||ZECA||" + work + "|3",
                      "SECRETARIA DE SAUDE|12345678000190|ANA LIMA|52998224725|" + work + "|3",
                      "SECRETARIA DE SAUDE|12345678000190|JOAO ALVES|12345678909|" + work
                          + "; Aluguéis (código 3208)|2",
                  }));
}

void TstIncomeStatement::totalsEqualTheReceiptsPerCnpj()
{
    const Database &db = *m_db->db;
    QMap<QString, IncomeStatement::Amounts> bySource;
    for (const auto &st : IncomeStatement::load(db, {.year = 2026}))
        bySource[st.cnpj] += st.total();
    Query q(db, "SELECT R.CnpjFonte, SUM(R.Total), "
                "SUM(ROUND(R.Total * COALESCE(R.BaseIR, (SELECT s.BaseIR FROM tbServicos s WHERE s.Doc = R.Serv), 100) "
                "/ 100, 2) - COALESCE(R.Encargos, 0)), "
                "SUM(R.Inss), SUM(R.Irrf), SUM(COALESCE(R.SestSenat, 0)), SUM(COALESCE(R.Encargos, 0)) "
                "FROM tbRecibos R WHERE " + Year + " GROUP BY R.CnpjFonte ORDER BY R.CnpjFonte");
    q.exec();
    QStringList expected;
    while (q.next())
        expected << q.value(0).toString() + u':'
                + QStringList{plain(q.value(1)), plain(q.value(2)), plain(q.value(3)), plain(q.value(4)),
                              plain(q.value(5)), plain(q.value(6))}
                      .join(u' ');
    QStringList got;
    for (auto it = bySource.cbegin(); it != bySource.cend(); ++it)
        got << it.key() + u':' + amounts(it.value());
    QCOMPARE(got, expected);
    QCOMPARE(got.size(), 3);
}

void TstIncomeStatement::amountsFollowTheRules_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("fonte");
    QTest::addColumn<int>("nature");
    // gross taxable exempt charges sest/senat
    QTest::addColumn<QString>("expected");
    QTest::newRow("two departments, one CNPJ, one CPF under two codes: cargo taxable at 10 %, the rest exempt")
        << "ANA LIMA" << "SECRETARIA DE SAUDE" << int(IncomeStatement::Nature::Work)
        << "11000.00 10100.00 900.00 0.00 5.00";
    QTest::newRow("rent in its own nature, its charges out of the taxable income")
        << "JOAO ALVES" << "SECRETARIA DE SAUDE" << int(IncomeStatement::Nature::Rent)
        << "6000.00 5500.00 0.00 500.00 0.00";
    QTest::newRow("the landlord's service apart from the rent")
        << "JOAO ALVES" << "SECRETARIA DE SAUDE" << int(IncomeStatement::Nature::Work)
        << "1000.00 1000.00 0.00 0.00 0.00";
    QTest::newRow("an empty BaseIR counts with its service's, 100 when the service is gone")
        << "ZECA" << "CONSELHO TUTELAR" << int(IncomeStatement::Nature::Work) << "1700.00 1500.00 200.00 0.00 0.00";
}

void TstIncomeStatement::amountsFollowTheRules()
{
    QFETCH(QString, nome);
    QFETCH(QString, fonte);
    QFETCH(int, nature);
    QFETCH(QString, expected);
    const auto statements = IncomeStatement::load(*m_db->db, {.year = 2026});
    const IncomeStatement::Statement *st = find(statements, nome, fonte);
    QVERIFY(st);
    const IncomeStatement::Amounts &a = st->of(IncomeStatement::Nature(nature));
    QCOMPARE(QStringList({MoneyFormat::plain(a.gross), MoneyFormat::plain(a.taxable), MoneyFormat::plain(a.exempt),
                          MoneyFormat::plain(a.charges), MoneyFormat::plain(a.sestSenat)})
                 .join(u' '),
             expected);
}

void TstIncomeStatement::receiptWithoutPayerTakesTheRegisters()
{
    // A receipt stored before the beneficiary and the source were kept (the
    // start-up check not yet run) joins its person's statement under its
    // department's CNPJ as registered now.
    const Database &db = *m_db->db;
    const auto before = IncomeStatement::load(db, {.year = 2026});
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Serv, Tipo, Data, Total, Inss, Iss, Irrf, Liquido, BaseIR) "
            "VALUES ('000902', '000002', '000002', '000003', 'SERVIÇOS', '2026-07-01', 10.00, 0, 0, 0, 10.00, 100)");
    const auto after = IncomeStatement::load(db, {.year = 2026});
    QCOMPARE(after.size(), before.size());
    const auto *was = find(before, "ANA LIMA", "SECRETARIA DE SAUDE");
    const auto *is = find(after, "ANA LIMA", "SECRETARIA DE SAUDE");
    QVERIFY(was && is);
    QCOMPARE(is->total().receipts, was->total().receipts + 1);
    QCOMPARE(is->total().gross - was->total().gross, Money::fromCents(1000));
}

void TstIncomeStatement::filtersKeepWholeStatements_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("statements"); // fonte|nome|receipts
    const QString any = QStringLiteral("000000");
    const QStringList shared{"SECRETARIA DE SAUDE|ANA LIMA|3", "SECRETARIA DE SAUDE|JOAO ALVES|2"};
    QTest::newRow("a department stands for its CNPJ") << "000002" << any << 2026 << shared;
    QTest::newRow("the other department of that CNPJ") << "000001" << any << 2026 << shared;
    QTest::newRow("a department without CNPJ") << "000004" << any << 2026 << QStringList{"CONSELHO TUTELAR|ZECA|3"};
    QTest::newRow("a supplier code stands for its CPF")
        << any << "000002" << 2026
        << QStringList{"ÁGUAS MUNICIPAIS DE TORVALINDA|ANA LIMA|1", "SECRETARIA DE SAUDE|ANA LIMA|3"};
    QTest::newRow("both") << "000003" << "000001" << 2026 << QStringList{"ÁGUAS MUNICIPAIS DE TORVALINDA|ANA LIMA|1"};
    QTest::newRow("a supplier without CPF") << any << "000004" << 2026 << QStringList{"CONSELHO TUTELAR|ZECA|3"};
    QTest::newRow("nothing in common") << "000004" << "000003" << 2026 << QStringList{};
    QTest::newRow("the year after holds one receipt") << any << any << 2027 << QStringList{"SECRETARIA DE SAUDE|ANA LIMA|1"};
}

void TstIncomeStatement::filtersKeepWholeStatements()
{
    QFETCH(QString, department);
    QFETCH(QString, supplier);
    QFETCH(int, year);
    QFETCH(QStringList, statements);
    QStringList got;
    for (const auto &st : IncomeStatement::load(*m_db->db, {.year = year, .department = department, .supplier = supplier}))
        got << st.fonte + u'|' + st.nome + u'|' + QString::number(st.total().receipts);
    QCOMPARE(got, statements);
}

void TstIncomeStatement::sourceNameIsSetPerCnpj()
{
    const Database &db = *m_db->db;
    {
        Transaction tx(db);
        PayingSourceStore::setName(db, QStringLiteral("12.345.678/0001-90"), QStringLiteral("  MUNICÍPIO DE TORVALINDA "));
        tx.commit();
    }
    QCOMPARE(PayingSourceStore::name(db, SharedCnpj), QStringLiteral("MUNICÍPIO DE TORVALINDA"));
    QStringList fontes;
    for (const auto &st : IncomeStatement::load(db, {.year = 2026}))
        fontes << st.fonte;
    QCOMPARE(fontes, (QStringList{"ÁGUAS MUNICIPAIS DE TORVALINDA", "CONSELHO TUTELAR", "MUNICÍPIO DE TORVALINDA",
                                  "MUNICÍPIO DE TORVALINDA"}));
    QStringList listed;
    for (const auto &source : PayingSourceStore::sources(db))
        listed << source.cnpj + u'|' + source.name + u'|' + source.departments.join(u',');
    QCOMPARE(listed, (QStringList{"12345678000190|MUNICÍPIO DE TORVALINDA|SECRETARIA DE EDUCACAO,SECRETARIA DE SAUDE",
                                  "98765432000110|ÁGUAS MUNICIPAIS DE TORVALINDA|SAAE"}));
    {
        Transaction tx(db);
        PayingSourceStore::setName(db, SharedCnpj, QString()); // back to the department's name
        tx.commit();
    }
    QCOMPARE(IncomeStatement::load(db, {.year = 2026}).last().fonte, QStringLiteral("SECRETARIA DE SAUDE"));
}

void TstIncomeStatement::csvHeaderLinesAndTotal()
{
    const Database &db = *m_db->db;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(IncomeStatement::csv(db, {.year = 2026}, buffer));
    QStringList lines = QString::fromUtf8(buffer.data()).split(u'\n');
    QCOMPARE(lines.takeLast(), QString()); // ends with a line break
    QCOMPARE(lines.takeFirst(), QStringLiteral("cnpj;fonte;cpf;nome;natureza;bruto;tributavel;inss;irrf;sest_senat"));
    // One line per statement and nature paid.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0].section(u';', 0, 6), QStringLiteral("98765432000110;ÁGUAS MUNICIPAIS DE TORVALINDA;52998224725;"
                                                          "ANA LIMA;Rendimentos do trabalho sem vínculo empregatício;"
                                                          "2000.00;2000.00"));
    QCOMPARE(lines[1].section(u';', 0, 6), QStringLiteral(";CONSELHO TUTELAR;;ZECA;"
                                                          "Rendimentos do trabalho sem vínculo empregatício;1700.00;1500.00"));
    QCOMPARE(lines[2].section(u';', 9), QStringLiteral("5.00"));
    QCOMPARE(lines[4].section(u';', 0, 6), QStringLiteral("12345678000190;SECRETARIA DE SAUDE;12345678909;JOAO ALVES;"
                                                          "Aluguéis;6000.00;5500.00"));
    Query rent(db, "SELECT Irrf FROM tbRecibos WHERE Tipo = 'ALUGUEL DE IMÓVEIS' AND " + Year);
    QCOMPARE(lines[4].section(u';', 8, 8), plain(rent.scalar()));
    Query sums(db, "SELECT SUM(Total), SUM(Inss), SUM(Irrf), SUM(COALESCE(SestSenat, 0)) FROM tbRecibos WHERE " + Year);
    sums.exec();
    QVERIFY(sums.next());
    QCOMPARE(lines[5], "TOTAL;;;;;" + plain(sums.value(0)) + ";20100.00;" + plain(sums.value(1)) + u';'
                           + plain(sums.value(2)) + u';' + plain(sums.value(3)));
}

void TstIncomeStatement::pdfFollowsTheModel()
{
    const Database &db = *m_db->db;
    QTemporaryDir dir;
    const QString pdf = qEnvironmentVariableIsSet("ZELVARIN_PDF_DIR")
        ? qEnvironmentVariable("ZELVARIN_PDF_DIR") + QStringLiteral("/ComprovanteRendimentos.pdf")
        : dir.filePath(QStringLiteral("comprovante.pdf"));
    const PageModel model = LayoutEngine::renderToPdf(
        LayoutEngine::layoutPath(ReportFixture::layoutFolder(), IncomeStatement::LayoutFile),
        IncomeStatement::views(db, {.year = 2026}, QDate(2027, 2, 10)), pdf);

    QCOMPARE(model.pageCount(), 4);
    QCOMPARE(ReportFixture::pdfPages(pdf), 4);
    QVERIFY(!model.color);
    QVERIFY2(ReportFixture::overflow(model).isEmpty(), qPrintable(ReportFixture::overflow(model)));
    auto text = [&](const char *name, int page) {
        const auto items = model.named(QString::fromLatin1(name), page);
        return items.isEmpty() ? QStringLiteral("<none>") : items.first()->text;
    };
    QCOMPARE(text("exercicio", 0), QStringLiteral("Exercício de 2027"));
    QCOMPARE(text("ano", 0), QStringLiteral("Ano-calendário de 2026"));
    QCOMPARE(text("fonte", 0), QStringLiteral("ÁGUAS MUNICIPAIS DE TORVALINDA"));
    QCOMPARE(text("cnpj", 0), QStringLiteral("98.765.432/0001-10"));
    QCOMPARE(text("cnpj", 1), QString()); // a department without CNPJ
    // Page 3: the shared CNPJ's statement of ANA LIMA.
    QCOMPARE(text("fonte", 2), QStringLiteral("SECRETARIA DE SAUDE"));
    QCOMPARE(text("cpf", 2), QStringLiteral("529.982.247-25"));
    QCOMPARE(text("beneficiario", 2), QStringLiteral("ANA LIMA"));
    QCOMPARE(text("tributavel", 2), QStringLiteral("10.100,00"));
    QCOMPARE(text("naoTributavel", 2), QStringLiteral("900,00"));
    QCOMPARE(text("responsavel", 2), QStringLiteral("MARIA PEREIRA"));
    QCOMPARE(text("data", 2), QStringLiteral("10/02/2027"));
    QVERIFY2(text("complementares", 2).contains(QStringLiteral("SEST/SENAT retidos sobre o transporte (Lei nº 8.706/1993, "
                                                                "art. 7º): 5,00.")),
             qPrintable(text("complementares", 2)));
    QVERIFY(text("complementares", 2).contains(QStringLiteral("Quadro 4, linha 09: ")));
    // Page 4: work and rent, each nature with its own IRRF; the charges.
    const QStringList info = text("complementares", 3).split(u'\n');
    QCOMPARE(info.size(), 2);
    QVERIFY2(info[0].startsWith(QStringLiteral("Rendimentos do trabalho sem vínculo empregatício (código 0588): "
                                               "rendimento tributável 1.000,00;")),
             qPrintable(info[0]));
    QVERIFY2(info[1].startsWith(QStringLiteral("Aluguéis (código 3208): rendimento tributável 5.500,00; "
                                               "contribuição previdenciária oficial 0,00; imposto retido ")),
             qPrintable(info[1]));
    QVERIFY(info[1].endsWith(QStringLiteral("encargos excluídos do rendimento (Lei nº 7.739/1989, art. 14) 500,00.")));
    // The model's lines without data print 0,00: quadro 3 line 03 (line 04
    // is the alimony paid), quadro 4 lines 01-08, quadros 5 and 6.
    for (int page = 0; page < model.pageCount(); ++page) {
        int zeros = 0;
        for (const PlacedItem *item : model.texts(page))
            zeros += item->name.isEmpty() && item->text == QStringLiteral("0,00");
        QCOMPARE(zeros, 1 + 8 + 3 + 6);
    }

    const QString printed = ReportFixture::pdfText(pdf);
    QVERIFY(printed.contains(QStringLiteral("Comprovante de Rendimentos Pagos e de Imposto")));
    QVERIFY(printed.contains(QStringLiteral("sobre a Renda Retido na Fonte")));
    QVERIFY(printed.contains(QStringLiteral("Aprovado pela Instrução Normativa RFB nº 2.060, de 13 de dezembro de 2021.")));
    QCOMPARE(printed.count(QStringLiteral("Ano-calendário de 2026")), 4);
}

void TstIncomeStatement::pdfMemoryStaysFlat()
{
    if (underAddressSanitizer())
        QSKIP("peak memory under AddressSanitizer");
    // zelvarin-cli writes the statements of two databases, one ten times the
    // other; its peak memory must not grow with them.
    const QString cli = qEnvironmentVariable("ZELVARIN_BINARY_DIR") + QStringLiteral("/zelvarin-cli");
    QVERIFY2(QFileInfo::exists(cli), qPrintable(cli));
    auto peakFor = [&](int people) {
        TempDatabase t;
        const Database &db = *t.db;
        db.exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ, Ordenador) VALUES "
                "('000001', 'SECRETARIA DE SAUDE', '12345678000190', 'MARIA PEREIRA')");
        {
            Transaction tx(db);
            Query forn(db, "INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES (:c, :n, :cpf)");
            Query rec(db, "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Tipo, Data, Total, Inss, Irrf, BaseIR, CpfForn, "
                          "CnpjFonte, SestSenat) VALUES (:c, :c, '000001', 'TRANSPORTES', '2026-03-02', 1000, 22, 0, 10, "
                          ":cpf, '12345678000190', 5)");
            for (int i = 1; i <= people; ++i) {
                const QString code = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
                const QString cpf = QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0'));
                forn.bind("c", code).bind("n", QStringLiteral("PESSOA %1").arg(i)).bind("cpf", cpf).exec();
                rec.bind("c", code).bind("cpf", cpf).exec();
            }
            tx.commit();
        }
        const QString pdf = t.dir.filePath(QStringLiteral("c.pdf"));
        const double peak = childPeakMB(cli, {"report", "comprovante", "--database", t.path, "--ano", "2026", "--pdf", pdf});
        if (peak > 0 && ReportFixture::pdfPages(pdf) != people)
            return -2.0;
        return peak;
    };
    const double small = peakFor(40);
    const double large = peakFor(400);
    qInfo("peak memory of zelvarin-cli: %.1f MB for 40 statements, %.1f MB for 400", small, large);
    QVERIFY2(small > 0 && large > 0, "zelvarin-cli failed or wrote the wrong number of pages");
    // Kept pages would cost far more than this for the 360 more.
    QVERIFY2(large - small < 4.0, qPrintable(QStringLiteral("%1 MB -> %2 MB").arg(small).arg(large)));
}

QTEST_MAIN(TstIncomeStatement)
#include "tst_incomestatement.moc"
