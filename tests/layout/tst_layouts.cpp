/*
 * Renders each report layout from a freshly seeded temporary database and checks the result on
 * three levels: the PageModel the engine returns, the PDF read back from disk (page count, page
 * size, extracted text, PDF/A problems), and the model's description against the stored reference
 * named after the layout. init builds a new database with the registries before every test
 * function and every data row, and cleanup drops it, so no row sees another row's receipts. render
 * ties the pieces together: it resolves the layout in the layout folder, fixes the print date and
 * returns the PDF path while filling the caller's model. The last test only checks where the
 * layout folder is looked for.
 */
#include "reportfixture.h"
#include "support/testsupport.h"

#include "data/money.h"
#include "data/query.h"
#include "layout/layoutengine.h"
#include "reports/reportviews.h"
#include "reports/transportir.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

// The five layout files of Relatrios, each rendered from a small database
// through the program's own statements to PDF: the page model, what poppler
// reads back, and the placed items against the files in golden/ (pages laid
// out as they were when the engine still kept every page before writing);
// every file PDF/A with its fonts embedded.
class TstLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Stops the whole run up front when the source directory is unknown, instead of failing every
    // test on it.
    void initTestCase() { QVERIFY2(!sourceDir().isEmpty(), NoSourceDir); }
    void init();
    void cleanup();
    void receipts_data();
    void receipts();
    void periodReports_data();
    void periodReports();
    void transportReport();
    void layoutFolderBesideOrInstalled_data();
    void layoutFolderBesideOrInstalled();

private:
    // Renders the named layout with the given views into a PDF named after it, overwrites *model
    // with the resulting page model and returns the PDF's path.
    QString render(const QString &layout, const DataViews &views, PageModel *model);

    // Recreated for each test row by init and destroyed by cleanup.
    std::unique_ptr<TempDatabase> m_db;
    // Holds the PDFs for as long as the test object lives, unless ZELVARIN_PDF_DIR sends them
    // elsewhere.
    QTemporaryDir m_out;
};

namespace {

// The reporting period is March 2024; Today is the fixed print date, which shows as "Impresso em
// 02/04/2024" in the headers checked below.
const QDate Start(2024, 3, 1);
const QDate End(2024, 3, 31);
const QDate Today(2024, 4, 2);

// Formats through the same MoneyFormat call with the pt-BR locale, e.g. 2567.89 becomes R$
// 2.567,89; the result may hold a non-breaking space, which callers swap for a plain one before
// searching extracted PDF text.
QString money(double reais)
{
    return MoneyFormat::currency(Money::fromReais(reais), QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// Every item inside the paper's margins.
QString outsideMargins(const PageModel &model, const QMarginsF &margins)
{
    // The printable body, e.g. for a 210 × 297 mm page with margins 12, 8, 12, 8 it is 186 × 281
    // mm starting at (12, 8).
    const QRectF body(margins.left(), margins.top(), model.pageSize.width() - margins.left() - margins.right(),
                      model.pageSize.height() - margins.top() - margins.bottom());
    for (const Page &page : model.pages) {
        for (const PlacedItem &item : page.items) {
            // A hundredth of a unit of slack on each side, so items laid exactly on the margin
            // still pass despite rounding.
            const QRectF area = body.adjusted(-0.01, -0.01, 0.01, 0.01);
            // Lines are judged by their two end points, every other kind of item by its whole
            // rect.
            const bool inside = item.kind == PlacedItem::Kind::Line
                ? area.contains(item.line.p1()) && area.contains(item.line.p2())
                : area.contains(item.rect);
            // Stops at the first offender and names its text and the layout source line it came
            // from.
            if (!inside)
                return QStringLiteral("\"%1\" (line %2) is outside the margins").arg(item.text).arg(item.sourceLine);
        }
    }
    // Empty means every item on every page lies inside; callers use that as the pass condition and
    // print any other text as the failure.
    return {};
}

} // namespace

void TstLayouts::init()
{
    // A new database for each row; addRegistries fills the registries before any receipt is added.
    m_db = std::make_unique<TempDatabase>();
    addRegistries(*m_db->db);
}

void TstLayouts::cleanup()
{
    // Dropping the database here keeps one row's receipts out of the next.
    m_db.reset();
}

QString TstLayouts::render(const QString &layout, const DataViews &views, PageModel *model)
{
    // ZELVARIN_PDF_DIR keeps the files, to look at them.
    const QString dir = qEnvironmentVariableIsSet("ZELVARIN_PDF_DIR") ? qEnvironmentVariable("ZELVARIN_PDF_DIR") : m_out.path();
    // The PDF takes the layout's name with .rav replaced, e.g. Erecibos.rav becomes Erecibos.pdf.
    const QString pdf = dir + u'/' + QString(layout).replace(QStringLiteral(".rav"), QStringLiteral(".pdf"));
    PaginateOptions options;
    // A fixed date, so the "Impresso em" text is the same on every run.
    options.today = Today;
    *model = LayoutEngine::renderToPdf(LayoutEngine::layoutPath(layoutFolder(), layout), views, pdf, options);
    return pdf;
}

void TstLayouts::receipts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("printQuery");
    QTest::addColumn<int>("pages");
    // Erecibos prints only receipts still flagged for printing: of the three added below, 000101
    // and 000102 give two pages. Recibos lists every receipt of the period, the already printed
    // 000103 included, giving three.
    QTest::newRow("Erecibos.rav prints the receipts waiting to be printed") << "Erecibos.rav" << true << 2;
    QTest::newRow("Recibos.rav prints the receipts listed for reprint") << "Recibos.rav" << false << 3;
}

void TstLayouts::receipts()
{
    QFETCH(QString, layout);
    QFETCH(bool, printQuery);
    QFETCH(int, pages);
    const Database &db = *m_db->db;
    // The long receipt pushes every wrapped field to its widest: the 240-character description,
    // the long amount in words, the widest sector, and supplier 000002's city and district
    // lengthened by the UPDATE below.
    Receipt longOne;
    longOne.cod = QStringLiteral("000101");
    longOne.forn = QStringLiteral("000002");
    longOne.hist = longHistorico();
    longOne.extenso = QStringLiteral("DOIS MIL, QUINHENTOS E SESSENTA E SETE REAIS E OITENTA E NOVE CENTAVOS");
    longOne.total = 2567.89;
    longOne.irrf = 12.34;
    // The widest sector, city and district the registers hold.
    longOne.setor = QStringLiteral("NO SETOR DE MANUTENCAO DAS ESCOLAS MUNICIPAIS DA ZONA RURAL");
    db.exec("UPDATE tbForn SET CIDADE = 'SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO', "
            "BAIRRO = 'JARDIM DAS PALMEIRAS IMPERIAIS DO NORTE' WHERE CODIGO = '000002'");
    addReceipt(db, longOne);
    Receipt shortOne;
    shortOne.cod = QStringLiteral("000102");
    addReceipt(db, shortOne);
    // A copy of the short one, already printed and dated 20 March: inside the period, so only the
    // reprint query returns it.
    Receipt printed = shortOne;
    printed.cod = QStringLiteral("000103");
    printed.imprimir = false;
    printed.data = QDate(2024, 3, 20);
    addReceipt(db, printed);

    ReceiptList::Filter filter;
    filter.from = Start;
    filter.to = End;
    // Each query picks its layout file itself; the comparison checks it picked the one this row
    // names.
    const ReportViews::Printout printout = printQuery ? ReportViews::waitingReceipts(db) : ReportViews::reprint(db, filter);
    QCOMPARE(printout.layoutFile, layout);
    // Receipt codes in printout order; page n must show codes[n] on both copies.
    const QStringList codes = printout.codes();
    PageModel model;
    const QString pdf = render(layout, printout.views, &model);
    // Compares the model's description with the stored one named after the layout's base name; an
    // empty result means they match, any other text is shown as the failure.
    QVERIFY2(differsFromGolden(QFileInfo(layout).completeBaseName(), describe(model)).isEmpty(),
             qPrintable(differsFromGolden(QFileInfo(layout).completeBaseName(), describe(model))));

    QCOMPARE(model.pageCount(), pages);
    // The receipt layouts print in colour; the period reports check the opposite.
    QVERIFY(model.color);
    QCOMPARE(pdfPages(pdf), pages);
    QVERIFY2(pdfaProblems(pdf).isEmpty(), qPrintable(pdfaProblems(pdf)));
    // A4 in PDF points is 595 × 842.
    const QSizeF a4 = pdfPageSize(pdf);
    QCOMPARE(qRound(a4.width()), 595);
    QCOMPARE(qRound(a4.height()), 842);
    QVERIFY2(overflow(model).isEmpty(), qPrintable(overflow(model)));
    // Receipts are checked against 12 mm side and 8 mm top and bottom margins.
    QVERIFY2(outsideMargins(model, QMarginsF(12, 8, 12, 8)).isEmpty(), qPrintable(outsideMargins(model, QMarginsF(12, 8, 12, 8))));

    // Each page: one receipt, twice, the same number on both copies.
    for (int page = 0; page < pages; ++page) {
        // Items with that name on the page, in the order placed, so the first copy's label comes
        // first.
        const auto vias = model.named(QStringLiteral("via"), page);
        QCOMPARE(vias.size(), 2);
        QCOMPARE(vias.at(0)->text, QStringLiteral("1ª VIA"));
        QCOMPARE(vias.at(1)->text, QStringLiteral("2ª VIA"));
        const auto numbers = model.named(QStringLiteral("numero"), page);
        // codes.value gives an empty string past the end, so a surplus page fails on the
        // comparison instead of reading out of range.
        QCOMPARE(numbers.at(0)->text, codes.value(page));
        QCOMPARE(numbers.at(1)->text, numbers.at(0)->text);
    }
    // The 240-character description wraps and is printed whole.
    const PlacedItem *body = model.named(QStringLiteral("corpo"), 0).first();
    QVERIFY(body->lines.size() > 3);
    // Joining the wrapped lines with single spaces must give back the whole text, so no word is
    // lost at a line break.
    QVERIFY2(body->lines.join(u' ').contains(longHistorico()), qPrintable(body->lines.join(u'\n')));
    QVERIFY(body->lines.join(u' ').contains(longOne.extenso));
    QVERIFY(body->lines.join(u' ').contains(longOne.setor));

    // The expected strings below have their non-breaking spaces replaced by plain ones before the
    // search.
    const QString text = pdfText(pdf);
    // money(2567.89 - 135.80 - 61.73 - 12.34) is R$ 2.358,02: the total less three deductions, the
    // last of them the 12.34 IRRF set above.
    for (const QString &expected :
         {QStringLiteral("1ª VIA"), QStringLiteral("2ª VIA"), QStringLiteral("RECIBO Nº"), QStringLiteral("000101"),
          QStringLiteral("PREFEITURA MUNICIPAL DE TORVALINDA"), QStringLiteral("SECRETARIA MUNICIPAL DE SAÚDE"),
          money(2567.89), money(12.34), money(2567.89 - 135.80 - 61.73 - 12.34), QStringLiteral("CPF: 529.982.247-25"),
          QStringLiteral("CPF: 123.456.789-09"), QStringLiteral("CEP: 12.345-678"),
          QStringLiteral("PIS/PASEP/NIS: 1.234.567.890-1"), QStringLiteral("TORVALINDA, 15 de março de 2024."),
          QStringLiteral("MARIA DAS GRAÇAS PEREIRA"), QStringLiteral("SECRETÁRIA MUNICIPAL DE SAÚDE"),
          QStringLiteral("ORDENADOR DA DESPESA")})
        QVERIFY2(text.contains(QString(expected).replace(QChar::Nbsp, u' ')), qPrintable(expected));
    // Only the reprint list holds the already printed 000103.
    QCOMPARE(text.contains(QStringLiteral("000103")), !printQuery);
}

void TstLayouts::periodReports_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("withFornecedor");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("totals"); // item name=column
    QTest::newRow("RelServicos.rav") << "RelServicos.rav" << int(ReceiptList::View::Services) << true
                                     << "RELATÓRIO GERAL DE SERVIÇOS E ALUGUÉIS" << QStringList{"total=Total"};
    QTest::newRow("RelImpForn.rav") << "RelImpForn.rav" << int(ReceiptList::View::SupplierTaxes) << true
                                    << "RELATÓRIO GERAL DE IMPOSTOS POR FORNECEDOR"
                                    << QStringList{"total=Total", "totalIrrf=Irrf", "totalInss=Inss", "totalIss=Iss",
                                                   "totalSestSenat=SestSenat"};
    QTest::newRow("RelImpostos.rav") << "RelImpostos.rav" << int(ReceiptList::View::CollectedTaxes) << false
                                     << "RELATÓRIO GERAL DE IMPOSTOS RECOLHIDOS"
                                     << QStringList{"total=Total", "totalIrrf=Irrf", "totalInss=Inss", "totalIss=Iss",
                                                    "totalSestSenat=SestSenat"};
}

void TstLayouts::periodReports()
{
    QFETCH(QString, layout);
    QFETCH(int, view);
    QFETCH(bool, withFornecedor);
    QFETCH(QString, title);
    QFETCH(QStringList, totals);
    const Database &db = *m_db->db;
    // 70 receipts fall in March; two more (i = 71 and 72) are dated 1 and 2 April and must be left
    // out of every count and sum.
    const int rows = 70;
    for (int i = 1; i <= rows + 2; ++i) {
        Receipt r;
        r.cod = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        // Multiples of 3 go to supplier 000002, the rest to 000001; odd and even i split the two
        // secretariats the same way.
        r.forn = i % 3 ? QStringLiteral("000001") : QStringLiteral("000002");
        r.sec = i % 2 ? QStringLiteral("000001") : QStringLiteral("000002");
        // Rental when i is a multiple of 4, otherwise transport when a multiple of 6, else
        // services: i = 4 and 12 are rentals, 6 and 18 transport, 1 and 5 services.
        r.tipo = i % 4 ? (i % 6 ? QStringLiteral("SERVIÇOS") : QStringLiteral("TRANSPORTES"))
                       : QStringLiteral("ALUGUEL DE IMÓVEIS");
        // Transport withholds SEST/SENAT, the other kinds store 0; an older
        // receipt has none stored.
        if (r.tipo == QStringLiteral("TRANSPORTES"))
            r.sestSenat = i > 30 ? QVariant(0.55 * i) : QVariant();
        else if (i >= 10)
            r.sestSenat = 0.0;
        // Two receipts outside the period.
        r.data = i > rows ? QDate(2024, 4, i - rows) : Start.addDays((i - 1) % 31);
        // The cents make each total distinct: i = 1 gives 100.01, looked for later in the PDF
        // text.
        r.total = 100.0 * i + 0.01 * (i % 100);
        r.inss = 11.0 * i + 0.05;
        r.iss = 0.03 * i;
        // IRRF only on every fifth receipt, e.g. i = 5 withholds 38.85.
        r.irrf = i % 5 ? 0 : 7.77 * i;
        addReceipt(db, r);
    }
    ReceiptList::Filter filter;
    filter.from = Start;
    filter.to = End;
    const ReportViews::Printout printout = ReportViews::periodReport(db, ReceiptList::View(view), filter,
                                                                     QStringLiteral("TODAS"), QStringLiteral("TODOS"));
    QCOMPARE(printout.layoutFile, layout);
    PageModel model;
    const QString pdf = render(layout, printout.views, &model);
    QVERIFY2(differsFromGolden(QFileInfo(layout).completeBaseName(), describe(model)).isEmpty(),
             qPrintable(differsFromGolden(QFileInfo(layout).completeBaseName(), describe(model))));

    QVERIFY(model.pageCount() >= 2);
    // The period reports print without colour.
    QVERIFY(!model.color);
    QCOMPARE(pdfPages(pdf), model.pageCount());
    QCOMPARE(qRound(pdfPageSize(pdf).width()), 595);
    QVERIFY2(overflow(model).isEmpty(), qPrintable(overflow(model)));
    QVERIFY2(outsideMargins(model, QMarginsF(10, 10, 10, 10)).isEmpty(),
             qPrintable(outsideMargins(model, QMarginsF(10, 10, 10, 10))));
    // Each of the 70 in-period receipts gives exactly one "data" item across all pages; the two
    // April ones give none.
    QCOMPARE(model.named(QStringLiteral("data")).size(), rows);

    for (int page = 0; page < model.pageCount(); ++page) {
        // Every page carries its own number and the final count, e.g. "Página 1 de 2" on the first
        // of two pages.
        QCOMPARE(model.named(QStringLiteral("pagina"), page).value(0)->text,
                 QStringLiteral("Página %1 de %2").arg(page + 1).arg(model.pageCount()));
        QCOMPARE(model.named(QStringLiteral("periodo"), page).value(0)->text,
                 QStringLiteral("Período: 01/03/2024 a 31/03/2024"));
        QCOMPARE(model.named(QStringLiteral("impresso"), page).value(0)->text, QStringLiteral("Impresso em 02/04/2024"));
        QCOMPARE(model.named(QStringLiteral("secretaria"), page).value(0)->text, QStringLiteral("Secretaria: TODAS"));
    }
    // Report totals equal the receipts.
    const auto count = model.named(QStringLiteral("quantidade"));
    QCOMPARE(count.size(), 1);
    QCOMPARE(count.first()->text, QStringLiteral("Recibos listados: %1").arg(rows));
    for (const QString &pair : totals) {
        const QString item = pair.section(u'=', 0, 0);
        const QString column = pair.section(u'=', 1, 1);
        // The expected sum comes straight from the table for the same dates, not from the report's
        // views, so a row the views drop or repeat shows up here. The column name is spliced into
        // the SQL; the dates are bound.
        Query sum(db, QStringLiteral("SELECT SUM(%1) FROM \"tbRecibos.DB\" WHERE Data BETWEEN :di AND :df").arg(column));
        sum.bind(QStringLiteral("di"), Start).bind(QStringLiteral("df"), End);
        const auto found = model.named(item);
        QCOMPARE(found.size(), 1);
        // Compared as formatted money, so both sides must round to the same cents; every total is
        // printed in bold.
        QCOMPARE(found.first()->text, money(sum.scalar().toDouble()));
        QCOMPARE(found.first()->font.bold, true);
    }

    const QString text = pdfText(pdf);
    // Written page by page with nothing kept and no counting pass (the file
    // fills the page count in at its end), the PDF reads the same.
    const QString streamed = m_out.filePath(QStringLiteral("streamed-") + QFileInfo(pdf).fileName());
    PaginateOptions options;
    options.today = Today;
    // Loads the layout afresh and writes it directly; only the page count comes back, and it must
    // match the model's.
    const Paginator::Outcome outcome = LayoutEngine::writePdf(
        LayoutEngine::load(LayoutEngine::layoutPath(layoutFolder(), layout)), printout.views, streamed, options);
    QCOMPARE(outcome.pages, model.pageCount());
    // The same extracted text means the pages break at the same rows and the page count filled in
    // at the end agrees.
    QCOMPARE(pdfText(streamed), text);
    QVERIFY2(pdfaProblems(streamed).isEmpty(), qPrintable(pdfaProblems(streamed)));
    QVERIFY(text.contains(title));
    QVERIFY(text.contains(QStringLiteral("Período: 01/03/2024 a 31/03/2024")));
    QCOMPARE(text.contains(QStringLiteral("Fornecedor: TODOS")), withFornecedor);
    // "Página N de N" can only be the last page's footer.
    QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(model.pageCount())));
    // The first receipt's 100.01 is printed somewhere in the report.
    QVERIFY(text.contains(QString(money(100.01)).replace(QChar::Nbsp, u' ')));
}

// The transport IR report: each supplier by name with its receipts by date
// and, on one day, in the order issued (the codes stored out of order), its
// subtotals, the grand totals, the period and "Página X de Y" on every page;
// another kind and another period left out.
void TstLayouts::transportReport()
{
    const Database &db = *m_db->db;
    // Supplier 000003 joins the registries; in the expected order it comes after JOSÉ CARLOS DA
    // SILVA, the suppliers being listed by name.
    addSupplier(db, QStringLiteral("000003"), QStringLiteral("ZULMIRA TRANSPORTES"), QStringLiteral("11144477735"));
    const QString t = QStringLiteral("TRANSPORTES");
    struct Row
    {
        const char *cod;
        const char *forn;
        int day;
        double total, inss, irrf;
        QString tipo;
    };
    // Supplier 000001 has three receipts on 12 March stored as 000009, 000003, 000007; they must
    // print as 000003, 000007, 000009. 000004 is a services receipt and 000010 falls on 29 March,
    // after the 28 March end, so neither is listed.
    const QList<Row> stored{{"000009", "000001", 12, 1500.00, 165.00, 22.50, t},
                            {"000003", "000001", 12, 2500.10, 275.01, 97.53, t},
                            {"000007", "000001", 12, 10.00, 1.10, 0, t},
                            {"000004", "000001", 1, 999.00, 0, 0, QStringLiteral("SERVIÇOS")},
                            {"000005", "000002", 28, 400.00, 44.00, 0, t},
                            {"000006", "000002", 1, 1000.00, 110.00, 7.35, t},
                            {"000008", "000003", 20, 700.00, 77.00, 0, t},
                            {"000010", "000003", 29, 100.00, 11.00, 0, t}}; // after the period
    for (const Row &row : stored) {
        Receipt r;
        r.cod = QString::fromLatin1(row.cod);
        r.forn = QString::fromLatin1(row.forn);
        r.data = QDate(2024, 3, row.day);
        r.total = row.total;
        r.inss = row.inss;
        r.irrf = row.irrf;
        r.tipo = row.tipo;
        addReceipt(db, r);
    }
    // Enough receipts of another supplier to fill a second page.
    addSupplier(db, QStringLiteral("000004"), QStringLiteral("BENTO FRETES"), QStringLiteral("39053344705"));
    // 60 receipts of 10.00 each, days 1 to 28 repeating, codes 000100 to 000159: all inside the
    // period.
    for (int i = 0; i < 60; ++i) {
        Receipt r;
        r.cod = QStringLiteral("%1").arg(100 + i, 6, 10, QLatin1Char('0'));
        r.forn = QStringLiteral("000004");
        r.data = QDate(2024, 3, 1 + i % 28);
        r.total = 10.0;
        r.inss = 1.1;
        r.tipo = t;
        addReceipt(db, r);
    }
    // The period ends on 28 March here, not 31.
    const ReportViews::Printout printout = ReportViews::transportIr(db, {Start, QDate(2024, 3, 28), {}, {}},
                                                                    QStringLiteral("TODAS"), QStringLiteral("TODOS"));
    QCOMPARE(printout.layoutFile, QStringLiteral("RelIRTransportes.rav"));
    PageModel model;
    const QString pdf = render(printout.layoutFile, printout.views, &model);
    QVERIFY2(differsFromGolden(QStringLiteral("RelIRTransportes"), describe(model)).isEmpty(),
             qPrintable(differsFromGolden(QStringLiteral("RelIRTransportes"), describe(model))));
    QCOMPARE(model.pageCount(), 2);
    QVERIFY2(pdfaProblems(pdf).isEmpty(), qPrintable(pdfaProblems(pdf)));
    QVERIFY2(overflow(model).isEmpty(), qPrintable(overflow(model)));
    QVERIFY2(outsideMargins(model, QMarginsF(10, 10, 10, 10)).isEmpty(),
             qPrintable(outsideMargins(model, QMarginsF(10, 10, 10, 10))));

    // Builds the print order of names, codes and sums, leaving out BENTO FRETES' name, printed
    // again on the second page, and its 0001xx codes; its subtotals stay in.
    QStringList sequence;
    for (const PlacedItem *item : model.texts()) {
        if (item->name == u"nome" && item->text != u"BENTO FRETES")
            sequence << item->text;
        else if (item->name == u"cod" && !item->text.startsWith(u"0001"))
            sequence << item->text;
        else if (item->name == u"somaTotal" || item->name == u"somaIrrf" || item->name == u"totalGeral")
            sequence << QString(item->text).replace(QChar::Nbsp, u' ');
    }
    // Supplier 000002: 1000.00 (day 1, 000006) + 400.00 (day 28, 000005) = 1,400.00, IRRF 7.35.
    // BENTO: 60 × 10.00 = 600.00. 000001: 1500.00 + 2500.10 + 10.00 = 4,010.10, IRRF 22.50 + 97.53
    // = 120.03. 000003: only 700.00. Grand total 6,710.10.
    const QStringList expected{"ANA BEATRIZ FONSECA DE ALBUQUERQUE E MELLO", "000006", "000005", "R$ 1.400,00", "R$ 7,35",
                               "R$ 600,00", "R$ 0,00", // BENTO FRETES
                               "JOSÉ CARLOS DA SILVA", "000003", "000007", "000009", "R$ 4.010,10", "R$ 120,03",
                               "ZULMIRA TRANSPORTES", "000008", "R$ 700,00", "R$ 0,00", "R$ 6.710,10"};
    QCOMPARE(sequence, expected);
    // 7.35 + 120.03 = 127.38 over all suppliers.
    QCOMPARE(model.named(QStringLiteral("totalIrrf")).value(0)->text, money(127.38));
    // 3 + 2 + 1 + 60 = 66 receipts; the services one and the 29 March one are not counted.
    QCOMPARE(model.named(QStringLiteral("quantidade")).value(0)->text, QStringLiteral("Recibos listados: 66"));
    // The supplier whose receipts run onto the next page is named again there.
    QCOMPARE(model.named(QStringLiteral("nome"), 1).value(0)->text, QStringLiteral("BENTO FRETES"));
    for (int page = 0; page < model.pageCount(); ++page) {
        QCOMPARE(model.named(QStringLiteral("pagina"), page).value(0)->text,
                 QStringLiteral("Página %1 de %2").arg(page + 1).arg(model.pageCount()));
        QCOMPARE(model.named(QStringLiteral("periodo"), page).value(0)->text,
                 QStringLiteral("Período: 01/03/2024 a 28/03/2024"));
        QCOMPARE(model.named(QStringLiteral("impresso"), page).value(0)->text, QStringLiteral("Impresso em 02/04/2024"));
    }
    QVERIFY(pdfText(pdf).contains(QStringLiteral("RELATÓRIO DE RECOLHIMENTO DO IRF - SERVIÇO DE TRANSPORTE")));
}

void TstLayouts::layoutFolderBesideOrInstalled_data()
{
    QTest::addColumn<bool>("beside");    // <prefix>/bin/Relatrios exists
    QTest::addColumn<bool>("installed"); // <prefix>/share/zelvarin/Relatrios exists
    QTest::addColumn<QString>("found");
    // The folder beside the program is tried first, then the one under share; with neither present
    // the path beside the program is still returned.
    QTest::newRow("a build tree: beside the program") << true << false << "bin/Relatrios";
    QTest::newRow("beside wins over the installed ones") << true << true << "bin/Relatrios";
    QTest::newRow("installed package") << false << true << "share/zelvarin/Relatrios";
    QTest::newRow("none: named where the office looks") << false << false << "bin/Relatrios";
}

void TstLayouts::layoutFolderBesideOrInstalled()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, found);
    QTemporaryDir prefix;
    // bin always exists, since layoutFolder is handed that directory.
    QDir().mkpath(prefix.filePath("bin"));
    if (beside)
        QDir().mkpath(prefix.filePath("bin/Relatrios"));
    if (installed)
        QDir().mkpath(prefix.filePath("share/zelvarin/Relatrios"));
    // The full expected path, prefix included, must come back.
    QCOMPARE(LayoutEngine::layoutFolder(prefix.filePath("bin")), prefix.filePath(found));
}

QTEST_MAIN(TstLayouts)
#include "tst_layouts.moc"
