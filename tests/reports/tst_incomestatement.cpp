#include "report/reportfixture.h"
#include "support/testsupport.h"

#include "data/query.h"
#include "receipts/receiptgenerator.h"
#include "receipts/receiptkind.h"
#include "report/layoutengine.h"
#include "reports/incomestatement.h"

#include <QTemporaryDir>
#include <QTest>

// The annual income statement over a year issued through receipt generation:
// two departments, services, transport (60 % taxable) and rent, and receipts
// of the years around it.
class TstIncomeStatement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { m_db.reset(); }
    void statementsFollowDepartmentSupplierAndNature();
    void totalsEqualTheReceipts();
    void filters_data();
    void filters();
    void csvLinesAndTotal();
    void pdfPagePerStatement();

private:
    std::unique_ptr<TempDatabase> m_db;
};

namespace {

const QString Ana = QStringLiteral("000001");
const QString Joao = QStringLiteral("000002");
const QString Saude = QStringLiteral("000001");
const QString Educacao = QStringLiteral("000002");

BatchEntry entry(const QString &doc, const QString &forn, const QString &sec, const QString &kind, double baseIr,
                 double baseInss, qint64 cents, const QDate &date)
{
    BatchEntry e;
    e.Doc = doc;
    e.taxes.CodForn = forn;
    e.taxes.CodSec = sec;
    e.taxes.Valor = Money::fromCents(cents);
    e.taxes.data = date;
    e.taxes.BaseIR = baseIr;
    e.taxes.BaseInss = baseInss;
    e.taxes.Inss = 11;
    e.taxes.ISS = kind == ReceiptKind::AluguelDeImoveis ? 0 : 5;
    e.taxes.Tipo = kind;
    return e;
}

QString sums(const Database &db, const QString &where)
{
    Query q(db, "SELECT SUM(Total), SUM(Inss), SUM(Irrf) FROM tbRecibos WHERE " + where);
    q.exec();
    QStringList out;
    for (int i = 0; i < 3 && (i > 0 || q.next()); ++i)
        out << QString::number(q.value(i).toDouble(), 'f', 2);
    return out.join(u' ');
}

QString sums(const IncomeStatement::Amounts &a)
{
    return MoneyFormat::plain(a.gross) + u' ' + MoneyFormat::plain(a.inss) + u' ' + MoneyFormat::plain(a.irrf);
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
            "'12345678909', 'TORVALINDA', 'MG')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES ('000001', 'ANA LIMA', '52998224725', '0'), "
            "('000002', 'JOAO ALVES', '12345678909', '0')");
    // The BaseIR a receipt stores is its service's.
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Inss, Iss, BaseIR, BaseInss) VALUES "
            "('000001', '000001', '000001', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000002', '000001', '000001', 'TRANSPORTES', 11, 5, 60, 20), "
            "('000003', '000001', '000002', 'SERVIÇOS', 11, 5, 100, 100), "
            "('000004', '000002', '000001', 'ALUGUEL DE IMÓVEIS', 0, 0, 100, 0)");
    const QString s = ReceiptKind::Servicos, t = ReceiptKind::Transportes, a = ReceiptKind::AluguelDeImoveis;
    ReceiptGenerator(db).generate({
        entry("000001", Ana, Saude, s, 100, 100, 100000, QDate(2025, 12, 31)), // the year before
        entry("000001", Ana, Saude, s, 100, 100, 600000, QDate(2026, 1, 10)),
        entry("000002", Ana, Saude, t, 60, 20, 200000, QDate(2026, 1, 20)),
        entry("000001", Ana, Saude, s, 100, 100, 300000, QDate(2026, 3, 5)),
        entry("000004", Joao, Saude, a, 100, 0, 250000, QDate(2026, 3, 5)),
        entry("000003", Ana, Educacao, s, 100, 100, 400000, QDate(2026, 3, 9)),
        entry("000002", Ana, Saude, t, 60, 20, 150000, QDate(2026, 12, 31)),
        entry("000001", Ana, Saude, s, 100, 100, 100000, QDate(2027, 1, 1)), // the year after
    });
}

void TstIncomeStatement::statementsFollowDepartmentSupplierAndNature()
{
    const auto statements = IncomeStatement::load(*m_db->db, {.year = 2026});
    QStringList got;
    for (const auto &st : statements) {
        QStringList months;
        for (const auto &m : st.months)
            months << QString::number(m.month);
        got << st.descricao + u'|' + st.nome + u'|' + st.cpf + u'|' + st.natureza + u'|' + months.join(u',');
    }
    QCOMPARE(got, (QStringList{
                      "SECRETARIA DE EDUCACAO|ANA LIMA|52998224725|Rendimentos do trabalho sem vínculo empregatício|3",
                      "SECRETARIA DE SAUDE|ANA LIMA|52998224725|Rendimentos do trabalho sem vínculo empregatício|1,3,12",
                      "SECRETARIA DE SAUDE|JOAO ALVES|12345678909|Aluguéis|3",
                  }));
}

void TstIncomeStatement::totalsEqualTheReceipts()
{
    const Database &db = *m_db->db;
    const auto statements = IncomeStatement::load(db, {.year = 2026});
    QCOMPARE(statements.size(), 3);
    const QString year = "Data BETWEEN '2026-01-01' AND '2026-12-31'";
    QCOMPARE(sums(statements[0].total), sums(db, year + " AND Secretaria = '000002'"));
    QCOMPARE(sums(statements[1].total), sums(db, year + " AND Secretaria = '000001' AND Forn = '000001'"));
    QCOMPARE(sums(statements[2].total), sums(db, year + " AND Forn = '000002'"));
    QCOMPARE(sums(IncomeStatement::grandTotal(statements)), sums(db, year));
    // Transport is 60 % taxable: 6,000 + 3,000 of services and 60 % of 3,500 of transport.
    QCOMPARE(MoneyFormat::plain(statements[1].total.taxable), QStringLiteral("11100.00"));
    QCOMPARE(MoneyFormat::plain(statements[1].total.nonTaxable()), QStringLiteral("1400.00"));
    QCOMPARE(MoneyFormat::plain(statements[2].total.taxable), QStringLiteral("2500.00"));
    QCOMPARE(sums(statements[2].total), QStringLiteral("2500.00 0.00 0.00"));
    for (const auto &st : statements) {
        IncomeStatement::Amounts months;
        for (const auto &m : st.months)
            months += m.amounts;
        QCOMPARE(sums(months), sums(st.total));
        QCOMPARE(months.taxable, st.total.taxable);
    }
}

void TstIncomeStatement::filters_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("natures"); // department|supplier|nature initial
    QTest::newRow("one department") << Saude << "000000" << 2026 << QStringList{"000001|000001|R", "000001|000002|A"};
    QTest::newRow("one supplier") << "000000" << Ana << 2026 << QStringList{"000002|000001|R", "000001|000001|R"};
    QTest::newRow("both") << Educacao << Joao << 2026 << QStringList{};
    QTest::newRow("the year after holds one receipt") << "000000" << "000000" << 2027 << QStringList{"000001|000001|R"};
}

void TstIncomeStatement::filters()
{
    QFETCH(QString, department);
    QFETCH(QString, supplier);
    QFETCH(int, year);
    QFETCH(QStringList, natures);
    QStringList got;
    for (const auto &st : IncomeStatement::load(*m_db->db, {.year = year, .department = department, .supplier = supplier}))
        got << st.secretaria + u'|' + st.forn + u'|' + st.natureza.left(1);
    QCOMPARE(got, natures);
}

void TstIncomeStatement::csvLinesAndTotal()
{
    const Database &db = *m_db->db;
    const QString csv = IncomeStatement::csv(IncomeStatement::load(db, {.year = 2026}));
    QStringList lines = csv.split(u'\n');
    QCOMPARE(lines.takeLast(), QString()); // ends with a line break
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("secretaria;cnpj;fornecedor;cpf;nome;natureza;bruto;tributavel;inss;irrf"));
    QCOMPARE(lines[2].section(u';', 0, 7), QStringLiteral("000001;12345678000190;000001;52998224725;ANA LIMA;"
                                                        "Rendimentos do trabalho sem vínculo empregatício;12500.00;"
                                                        "11100.00"));
    QCOMPARE(lines[3].section(u';', 0, 9), QStringLiteral("000001;12345678000190;000002;12345678909;JOAO ALVES;Aluguéis;"
                                                        "2500.00;2500.00;0.00;0.00"));
    const QStringList total = lines[4].split(u';');
    QCOMPARE(total.mid(0, 6), (QStringList{"TOTAL", "", "", "", "", ""}));
    QCOMPARE(total[6] + u' ' + total[8] + u' ' + total[9], sums(db, "Data BETWEEN '2026-01-01' AND '2026-12-31'"));
    QCOMPARE(total[7], QStringLiteral("17600.00")); // 4,000 + 11,100 + 2,500
}

void TstIncomeStatement::pdfPagePerStatement()
{
    const Database &db = *m_db->db;
    const auto statements = IncomeStatement::load(db, {.year = 2026});
    QTemporaryDir dir;
    const QString pdf = qEnvironmentVariableIsSet("ZELVARIN_PDF_DIR")
        ? qEnvironmentVariable("ZELVARIN_PDF_DIR") + QStringLiteral("/ComprovanteRendimentos.pdf")
        : dir.filePath(QStringLiteral("comprovante.pdf"));
    PaginateOptions options;
    options.today = QDate(2027, 2, 10);
    const PageModel model = LayoutEngine::renderToPdf(
        LayoutEngine::layoutPath(ReportFixture::layoutFolder(), IncomeStatement::LayoutFile),
        IncomeStatement::views(statements, 2026, QDate(2027, 2, 10)), pdf, options);

    QCOMPARE(model.pageCount(), 3);
    QCOMPARE(ReportFixture::pdfPages(pdf), 3);
    QVERIFY(!model.color);
    QVERIFY2(ReportFixture::overflow(model).isEmpty(), qPrintable(ReportFixture::overflow(model)));
    auto text = [&](const char *name, int page, int index = 0) {
        const auto items = model.named(QString::fromLatin1(name), page);
        return index < items.size() ? items.at(index)->text : QStringLiteral("<none>");
    };
    // Page 2: the health department's statement of ANA LIMA.
    QCOMPARE(text("fonte", 1), QStringLiteral("SECRETARIA DE SAUDE"));
    QCOMPARE(text("cnpj", 1), QStringLiteral("12.345.678/0001-90"));
    QCOMPARE(text("cpf", 1), QStringLiteral("529.982.247-25"));
    QCOMPARE(text("beneficiario", 1), QStringLiteral("ANA LIMA"));
    QCOMPARE(text("natureza", 1), QStringLiteral("Rendimentos do trabalho sem vínculo empregatício"));
    QCOMPARE(text("tributavel", 1), QStringLiteral("11.100,00"));
    QCOMPARE(text("naoTributavel", 1), QStringLiteral("1.400,00"));
    QCOMPARE(model.named(QStringLiteral("mes"), 1).size(), 3);
    QCOMPARE(text("mes", 1, 2), QStringLiteral("dezembro"));
    QCOMPARE(text("totalBruto", 1), QStringLiteral("12.500,00"));
    QCOMPARE(text("totalTributavel", 1), text("tributavel", 1));
    QCOMPARE(text("totalIrrf", 1), text("irrf", 1));
    QCOMPARE(text("totalInss", 1), text("inss", 1));
    QCOMPARE(text("responsavel", 1), QStringLiteral("MARIA PEREIRA"));
    QCOMPARE(text("local", 1), QStringLiteral("TORVALINDA/MG, 10 de fevereiro de 2027."));
    QCOMPARE(text("natureza", 2), QStringLiteral("Aluguéis"));
    QCOMPARE(text("ano", 0), QStringLiteral("Ano-calendário 2026"));

    const QString printed = ReportFixture::pdfText(pdf);
    QVERIFY(printed.contains(QStringLiteral("Comprovante de Rendimentos Pagos e de Imposto sobre a Renda Retido na")));
    QCOMPARE(printed.count(QStringLiteral("Ano-calendário 2026")), 3);
}

QTEST_MAIN(TstIncomeStatement)
#include "tst_incomestatement.moc"
