/*
 * Exercises the Paginator and TextMeasure on small layouts written inline. parse wraps band XML in
 * a layout document with an A4 page and 10 mm margins, rows builds a DataView from a column list
 * and row values, and paginate runs the Paginator with a fixed date; most tests then read placed
 * items back by name from the PageModel and compare their text, font and position in millimetres.
 * TextMeasure is also driven directly for line widths and shrinking, and the real transport layout
 * is run over an empty database. Errors are caught as LayoutError and their message compared.
 */
#include "reportfixture.h"
#include "support/testsupport.h"

#include "data/money.h"
#include "data/query.h"
#include "layout/layoutengine.h"
#include "layout/layouterror.h"
#include "layout/layoutparser.h"
#include "layout/paginator.h"
#include "reports/reportviews.h"

#include <QFile>

#include <cmath>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

class TstPaginator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrappedTextStaysInItsBox_data();
    void wrappedTextStaysInItsBox();
    void lineWidthIsTheShapedWidth_data();
    void lineWidthIsTheShapedWidth();
    void shrinkTakesTheLargestSizeThatFits_data();
    void shrinkTakesTheLargestSizeThatFits();
    void bandThatDoesNotFitMovesToNextPage();
    void copiesStayOnOnePage();
    void groupsCloseWithTheirTotals();
    void subDetailWithSubtotals();
    void periodWithoutReceiptsGivesHeadersOnly();
    void cancelledRunLeavesNothing();
    void missingViewOrColumnIsNamed_data();
    void missingViewOrColumnIsNamed();
};

namespace {

Layout parse(const QString &bands, const QString &page = QStringLiteral("<page size=\"A4\" margins=\"10\"/>"))
{
    const QString text = QStringLiteral("<layout version=\"1\">\n") + page + u'\n' + bands + QStringLiteral("\n</layout>");
    return LayoutParser::read(text.toUtf8(), QStringLiteral("teste.rav"));
}

// Each values entry is one row, its values in the order of columns.
DataView rows(const QString &name, const QStringList &columns, const QList<QVariantList> &values)
{
    DataView view(name, columns);
    for (const QVariantList &row : values)
        view.addRow(row);
    return view;
}

// A fixed date for any printed date.
PageModel paginate(const Layout &layout, const DataViews &views)
{
    PaginateOptions options;
    options.today = QDate(2024, 4, 2);
    return Paginator(layout, views, options).run();
}

QString money(double reais)
{
    return MoneyFormat::currency(Money::fromReais(reais), QLocale(QLocale::Portuguese, QLocale::Brazil));
}

} // namespace

void TstPaginator::wrappedTextStaysInItsBox_data()
{
    QTest::addColumn<QString>("fit");
    QTest::addColumn<qreal>("boxHeight");
    QTest::newRow("clip keeps the lines that fit and marks the cut") << "clip" << 8.5;
    QTest::newRow("shrink takes smaller letters until all of it fits") << "shrink" << 13.0;
    QTest::newRow("grow makes the box and the band taller") << "grow" << 4.5;
}

void TstPaginator::wrappedTextStaysInItsBox()
{
    QFETCH(QString, fit);
    QFETCH(qreal, boxHeight);
    // The box height and fit mode come from the row; the text placed at y = 16 below it shows
    // whether the band grew.
    const Layout layout = parse(QStringLiteral(
        "<band type=\"detail\" view=\"v\" height=\"20\">\n"
        "<text name=\"hist\" x=\"10\" y=\"2\" w=\"90\" h=\"%1\" size=\"10\" wrap=\"true\" fit=\"%2\" align=\"justify\">"
        "Referente a {Hist}.</text>\n"
        "<text name=\"below\" x=\"10\" y=\"16\" w=\"90\" h=\"4\">fim</text>\n"
        "</band>").arg(boxHeight).arg(fit));
    const QString hist = longHistorico();
    // The rows' box heights are judged against this 240-character text.
    QCOMPARE(hist.size(), 240);
    const PageModel model = paginate(layout, {rows(QStringLiteral("v"), {QStringLiteral("Hist")}, {{hist}})});

    QCOMPARE(model.pageCount(), 1);
    const PlacedItem *item = model.named(QStringLiteral("hist")).value(0);
    const PlacedItem *below = model.named(QStringLiteral("below")).value(0);
    QVERIFY(item && below);
    QVERIFY(item->lines.size() > 1);
    QVERIFY2(overflow(model).isEmpty(), qPrintable(overflow(model)));
    const QString whole = QStringLiteral("Referente a %1.").arg(hist);
    if (fit == u"clip") {
        // The clipped box keeps two lines, the second ending in an ellipsis, and its size stays 10
        // pt.
        QCOMPARE(item->lines.size(), 2);
        QVERIFY(item->lines.last().endsWith(QStringLiteral("…")));
        QCOMPARE(item->font.size, 10.0);
    } else {
        QCOMPARE(item->lines.join(u' '), whole);
    }
    if (fit == u"shrink")
        QVERIFY(item->font.size < 10);
    // The band's top is the top margin; what stood below a grown text moved down with it.
    const qreal grewBy = fit == u"grow" ? item->rect.height() - boxHeight : 0;
    if (fit == u"grow")
        QVERIFY(grewBy > 10);
    // The band starts at the 10 mm top margin, so "below" sits at 10 + 16 = 26 mm plus any growth.
    QCOMPARE(below->rect.top(), 10 + 16 + grewBy);
}

void TstPaginator::lineWidthIsTheShapedWidth_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("text");
    QTest::newRow("kerned capitals") << "Arial" << false << "AVANTE TÉCNICO LTDA. WAY PAVÃO";
    QTest::newRow("an amount") << "Arial" << true << money(1234567.89);
    QTest::newRow("mixed case with accents") << "Times New Roman" << false << "Ávila, Tôrres & Yolanda — Água Viva";
    QTest::newRow("a ligature") << "Arial" << false << "Ofício da fiscalização";
    QTest::newRow("fixed pitch") << "Lucida Console" << true << "PREFEITURA MUNICIPAL DE TORVALINDA";
    QTest::newRow("the page count's stand-in") << "Arial" << false
                                               << QStringLiteral("Página 12 de %1").arg(Paginator::PageCountMark);
}

// The width a line is drawn with is what the shaper gives for the whole
// line, however it was found.
void TstPaginator::lineWidthIsTheShapedWidth()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(QString, text);
    TextMeasure measure;
    PlacedItem item;
    item.text = text;
    item.rect = QRectF(0, 0, 190, 5);
    item.font.family = family;
    item.font.bold = bold;
    measure.layout(item);
    // The 190 mm box is wide enough for each row's text on one line.
    QCOMPARE(item.lines, QStringList{text});
    QCOMPARE(item.lineWidths.size(), 1);
    // The width found while breaking must equal a fresh measure of the whole line to within 1e-9.
    QVERIFY2(std::abs(item.lineWidths.first() - measure.width(item.font, text)) < 1e-9,
             qPrintable(QStringLiteral("%1 against %2").arg(item.lineWidths.first()).arg(measure.width(item.font, text))));
}

void TstPaginator::shrinkTakesTheLargestSizeThatFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("a large amount in a narrow column") << money(1234567.89) << 15.0 << 4.0 << false;
    QTest::newRow("a long name on one line") << "ANA BEATRIZ FONSECA DE ALBUQUERQUE E MELLO" << 55.0 << 4.5 << false;
    QTest::newRow("a wrapped description in a low box") << longHistorico() << 90.0 << 12.0 << true;
}

// The size is found by solving, not by trying every half point down: it is
// the largest size, in half points, at which the text fits; half a point
// more does not fit.
void TstPaginator::shrinkTakesTheLargestSizeThatFits()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    QFETCH(bool, wrap);
    TextMeasure measure;
    // Lays the text out at the given size and fit mode in the row's box.
    auto laidOut = [&](qreal size, Fit fit) {
        PlacedItem item;
        item.text = text;
        item.rect = QRectF(0, 0, width, height);
        item.font.size = size;
        item.wrap = wrap;
        item.fit = fit;
        measure.layout(item);
        return item;
    };
    // Wrapped text is laid out with Grow so all lines are kept and their total height compared
    // with the box; one-line text compares its full width with 99.5 % of the box width.
    auto fitsAt = [&](qreal size) {
        const PlacedItem all = laidOut(size, wrap ? Fit::Grow : Fit::Clip);
        if (wrap)
            return all.lines.size() * all.lineHeight <= height + 0.01;
        return measure.width(all.font, text) <= width * 0.995;
    };
    // Starting at 12 pt, shrink must land on a half-point step below 12, e.g. 9.5, where 9.5 fits
    // and 10.0 does not.
    const PlacedItem shrunk = laidOut(12, Fit::Shrink);
    QVERIFY(shrunk.font.size < 12);
    QVERIFY(shrunk.font.size >= TextMeasure::MinimumShrink);
    QCOMPARE(std::fmod(12 - shrunk.font.size, 0.5), 0.0);
    QVERIFY2(fitsAt(shrunk.font.size), qPrintable(QString::number(shrunk.font.size)));
    QVERIFY2(!fitsAt(shrunk.font.size + 0.5), qPrintable(QString::number(shrunk.font.size)));
    // Shrinking drops no words.
    QCOMPARE(shrunk.lines.join(u' '), text);
}

void TstPaginator::bandThatDoesNotFitMovesToNextPage()
{
    // Body of a page: 297 - 10 - 10 - 20 (header) - 10 (footer) = 247 mm: four rows of 50 mm.
    const Layout layout = parse(QStringLiteral(
        "<band type=\"pageHeader\" height=\"20\"><text name=\"head\" x=\"0\" y=\"0\" w=\"100\" h=\"5\">Cabeçalho</text></band>\n"
        "<band type=\"detail\" view=\"v\" height=\"50\"><field name=\"n\" x=\"0\" y=\"0\" w=\"50\" h=\"5\" column=\"N\"/></band>\n"
        "<band type=\"summary\" height=\"10\"><expr name=\"total\" x=\"0\" y=\"0\" w=\"50\" h=\"5\" value=\"sum(N)\" format=\"number:0\"/></band>\n"
        "<band type=\"pageFooter\" height=\"10\"><text name=\"page\" x=\"100\" y=\"2\" w=\"90\" h=\"5\" align=\"right\">"
        "Página {#page} de {#pages}</text></band>"));
    QList<QVariantList> values;
    for (int i = 1; i <= 6; ++i)
        values << QVariantList{i};
    const PageModel model = paginate(layout, {rows(QStringLiteral("v"), {QStringLiteral("N")}, values)});

    // The six 50 mm rows split four and two; the header repeats on page 2 and the summary there
    // sums 1 + 2 + … + 6 = 21.
    QCOMPARE(model.pageCount(), 2);
    QCOMPARE(model.named(QStringLiteral("n"), 0).size(), 4);
    const auto second = model.named(QStringLiteral("n"), 1);
    QCOMPARE(second.size(), 2);
    QCOMPARE(second.first()->text, QStringLiteral("5"));
    QCOMPARE(second.first()->rect.top(), 10.0 + 20.0); // right under the repeated header
    QCOMPARE(model.named(QStringLiteral("head"), 1).size(), 1);
    QCOMPARE(model.named(QStringLiteral("total"), 1).value(0)->text, QStringLiteral("21"));
    for (int page = 0; page < 2; ++page) {
        const PlacedItem *footer = model.named(QStringLiteral("page"), page).value(0);
        QVERIFY(footer);
        QCOMPARE(footer->text, QStringLiteral("Página %1 de 2").arg(page + 1));
        // The footer band starts at 297 − 10 (margin) − 10 (its height) = 277 mm, and its text at
        // y = 2 gives 279.
        QCOMPARE(footer->rect.top(), 297.0 - 10 - 10 + 2);
    }
}

void TstPaginator::copiesStayOnOnePage()
{
    // Two copies of 120 mm take 240 of the 277 mm body and a third would not fit, so each row
    // fills one page.
    const Layout layout = parse(QStringLiteral(
        "<band type=\"detail\" view=\"v\" height=\"120\" copies=\"2\">\n"
        "<text name=\"via\" x=\"0\" y=\"0\" w=\"30\" h=\"5\">{#copy}ª VIA</text>\n"
        "<field name=\"cod\" x=\"40\" y=\"0\" w=\"30\" h=\"5\" column=\"Cod\"/>\n"
        "<line copy=\"1\" x1=\"0\" y1=\"119\" x2=\"190\" y2=\"119\" style=\"dash\"/>\n"
        "</band>"));
    const PageModel model = paginate(
        layout, {rows(QStringLiteral("v"), {QStringLiteral("Cod")}, {{"000001"}, {"000002"}, {"000003"}})});
    QCOMPARE(model.pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        const auto vias = model.named(QStringLiteral("via"), page);
        QCOMPARE(vias.size(), 2);
        QCOMPARE(vias.at(0)->text, QStringLiteral("1ª VIA"));
        QCOMPARE(vias.at(1)->text, QStringLiteral("2ª VIA"));
        // The second copy sits one band height lower.
        QCOMPARE(vias.at(1)->rect.top() - vias.at(0)->rect.top(), 120.0);
        const auto codes = model.named(QStringLiteral("cod"), page);
        QCOMPARE(codes.at(0)->text, codes.at(1)->text);
        int lines = 0;
        for (const PlacedItem &item : model.pages.at(page).items)
            lines += item.kind == PlacedItem::Kind::Line;
        QCOMPARE(lines, 1); // the cutting line belongs to the first copy only
    }
}

void TstPaginator::groupsCloseWithTheirTotals()
{
    const Layout layout = parse(QStringLiteral(
        "<band type=\"groupHeader\" column=\"Sec\" height=\"6\"><text name=\"gh\" x=\"0\" y=\"0\" w=\"100\" h=\"5\">{Sec} ({#count})</text></band>\n"
        "<band type=\"detail\" view=\"v\" height=\"5\"><field name=\"d\" x=\"0\" y=\"0\" w=\"50\" h=\"5\" column=\"Total\" format=\"money\"/></band>\n"
        "<band type=\"groupFooter\" column=\"Sec\" height=\"6\"><text name=\"gf\" x=\"0\" y=\"0\" w=\"100\" h=\"5\">{#sum(Total)|money}</text></band>\n"
        "<band type=\"summary\" height=\"6\"><text name=\"all\" x=\"0\" y=\"0\" w=\"100\" h=\"5\">{#count} {#sum(Total)|money}</text></band>"));
    // The rows are already grouped by Sec; each group header shows its group's count before any of
    // its rows print.
    const DataView v = rows(QStringLiteral("v"), {QStringLiteral("Sec"), QStringLiteral("Total")},
                            {{"EDUCAÇÃO", 0.1}, {"EDUCAÇÃO", 0.2}, {"SAÚDE", 1000.05}, {"SAÚDE", 0.7}, {"SAÚDE", 0.3}});
    const PageModel model = paginate(layout, {v});

    QStringList sequence;
    for (const PlacedItem *item : model.texts())
        sequence << item->name + u'=' + QString(item->text).replace(QChar::Nbsp, u' ');
    // EDUCAÇÃO: 0.1 + 0.2 prints as R$ 0,30; SAÚDE: 1000.05 + 0.7 + 0.3 = 1001.05; the summary
    // counts 5 rows and 1001.35.
    const QStringList expected{"gh=EDUCAÇÃO (2)",     "d=R$ 0,10", "d=R$ 0,20", "gf=R$ 0,30",
                               "gh=SAÚDE (3)",        "d=R$ 1.000,05", "d=R$ 0,70", "d=R$ 0,30",
                               "gf=R$ 1.001,05",      "all=5 R$ 1.001,35"};
    QCOMPARE(sequence, expected);
}

// A master row, its linked rows and their subtotals; a master without
// linked rows still prints, with zero sums.
void TstPaginator::subDetailWithSubtotals()
{
    // link="forn=Forn" pairs the linked view's forn column with the master's Forn.
    const Layout layout = parse(QStringLiteral(
        "<band type=\"detail\" view=\"m\" height=\"5\"><field name=\"nome\" x=\"0\" y=\"0\" w=\"60\" h=\"5\" column=\"NOME\"/></band>\n"
        "<band type=\"subDetail\" view=\"d\" link=\"forn=Forn\" height=\"5\">"
        "<field name=\"total\" x=\"60\" y=\"0\" w=\"40\" h=\"5\" column=\"Total\" format=\"money\" align=\"right\"/></band>\n"
        "<band type=\"subDetailSummary\" height=\"5\">"
        "<text name=\"soma\" x=\"60\" y=\"0\" w=\"40\" h=\"5\" bold=\"true\" align=\"right\">{#sum(Total)|money}</text></band>"));
    const DataView master = rows(QStringLiteral("m"), {QStringLiteral("Forn"), QStringLiteral("NOME")},
                                 {{"000002", "ANA"}, {"000001", "JOSÉ"}, {"000003", "ZULMIRA"}});
    // The linked rows are stored out of master order; each master gets its own in stored order,
    // e.g. ANA (000002) gets 1000.00 then 400.00, and the masters print in the order given.
    const DataView detail = rows(QStringLiteral("d"), {QStringLiteral("forn"), QStringLiteral("Total")},
                                 {{"000001", 2500.10}, {"000002", 1000.0}, {"000001", 1500.0}, {"000002", 400.0}});
    const PageModel model = paginate(layout, {master, detail});
    QStringList sequence;
    for (const PlacedItem *item : model.texts())
        sequence << item->name + u'=' + QString(item->text).replace(QChar::Nbsp, u' ');
    const QStringList expected{"nome=ANA",     "total=R$ 1.000,00", "total=R$ 400,00",   "soma=R$ 1.400,00",
                               "nome=JOSÉ",    "total=R$ 2.500,10", "total=R$ 1.500,00", "soma=R$ 4.000,10",
                               "nome=ZULMIRA", "soma=R$ 0,00"};
    QCOMPARE(sequence, expected);
    const PlacedItem *soma = model.named(QStringLiteral("soma")).first();
    QVERIFY(soma->font.bold);
    // ANA's subtotal: 10 mm margin + 5 mm master row + two 5 mm linked rows = 25.
    QCOMPARE(soma->rect.top(), 10 + 5 + 2 * 5.0); // under its master and two linked rows
}

// The transport report's layout file over a period without receipts: the
// headings, the period, no supplier and zero totals.
void TstPaginator::periodWithoutReceiptsGivesHeadersOnly()
{
    // A database with no receipts and no registries added.
    TempDatabase temp;
    const Layout layout = LayoutEngine::load(LayoutEngine::layoutPath(layoutFolder(), TransportIr::LayoutFile));
    const ReportViews::Printout printout = ReportViews::transportIr(
        *temp.db, {QDate(2024, 3, 1), QDate(2024, 3, 31), {}, {}}, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
    const PageModel model = paginate(layout, printout.views);
    QCOMPARE(model.pageCount(), 1);
    QStringList texts;
    for (const PlacedItem *item : model.texts())
        texts << QString(item->text).replace(QChar::Nbsp, u' ');
    QCOMPARE(texts.first(), QStringLiteral("PREFEITURA MUNICIPAL DE TORVALINDA"));
    QVERIFY(texts.contains(QStringLiteral("RELATÓRIO DE RECOLHIMENTO DO IRF - SERVIÇO DE TRANSPORTE")));
    QVERIFY(texts.contains(QStringLiteral("Período: 01/03/2024 a 31/03/2024")));
    QVERIFY(texts.contains(QStringLiteral("Recibos listados: 0")));
    QVERIFY(texts.contains(QStringLiteral("R$ 0,00")));
    // The footer is the last text placed.
    QCOMPARE(texts.last(), QStringLiteral("Página 1 de 1"));
    QVERIFY(model.named(QStringLiteral("nome")).isEmpty());
}

void TstPaginator::cancelledRunLeavesNothing()
{
    const Layout layout = parse(QStringLiteral(
        "<band type=\"detail\" view=\"v\" height=\"100\"><field x=\"0\" y=\"0\" w=\"50\" h=\"5\" column=\"N\"/></band>"));
    const DataViews views{rows(QStringLiteral("v"), {QStringLiteral("N")}, {{1}, {2}, {3}, {4}, {5}, {6}})};
    PaginateOptions options;
    QList<int> asked;
    // Called with page numbers; answering false at page 2 stops the run, so only 1 and 2 are asked
    // and the model comes back empty and flagged.
    options.progress = [&](int page) {
        asked << page;
        return page < 2;
    };
    const PageModel cancelled = Paginator(layout, views, options).run();
    QVERIFY(cancelled.cancelled);
    QCOMPARE(cancelled.pageCount(), 0);
    QCOMPARE(asked, (QList<int>{1, 2}));

    // Without options: 100 mm rows, two per 277 mm body, six rows, three pages.
    const PageModel model = Paginator(layout, views).run();
    QCOMPARE(model.pageCount(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cancelado.pdf"));
    PdfOptions pdfOptions;
    // Stopping the writer at page 3 makes writePdf return false and leaves no file behind.
    pdfOptions.progress = [](int page) { return page < 3; };
    QVERIFY(!LayoutEngine::writePdf(model, pdf, pdfOptions));
    QVERIFY(!QFile::exists(pdf));
}

void TstPaginator::missingViewOrColumnIsNamed_data()
{
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("what");
    QTest::newRow("column the view lacks")
        << "<band type=\"detail\" view=\"v\" height=\"5\">\n<field x=\"0\" y=\"0\" w=\"9\" h=\"5\" column=\"Totl\"/></band>"
        << "linha 4: a visão de dados \"v\" não tem a coluna \"Totl\" (colunas: Cod, Total)";
    QTest::newRow("view not handed over")
        << "<band type=\"detail\" view=\"v\" height=\"5\">\n<text x=\"0\" y=\"0\" w=\"9\" h=\"5\">{rvTemp.Secretaria}</text></band>"
        << "linha 4: a visão de dados \"rvTemp\" não foi fornecida (fornecidas: v)";
    QTest::newRow("sum of a column the view lacks")
        << "<band type=\"detail\" view=\"v\" height=\"5\"/>\n<band type=\"summary\" height=\"5\">\n"
           "<expr x=\"0\" y=\"0\" w=\"9\" h=\"5\" value=\"sum(Liquido)\"/></band>"
        << "linha 5: a visão de dados \"v\" não tem a coluna \"Liquido\"";
}

void TstPaginator::missingViewOrColumnIsNamed()
{
    QFETCH(QString, band);
    QFETCH(QString, what);
    const Layout layout = parse(band);
    // Any LayoutError is compared by substring; a run that finishes fails the row.
    try {
        paginate(layout, {rows(QStringLiteral("v"), {QStringLiteral("Cod"), QStringLiteral("Total")}, {{"1", 2.0}})});
        QFAIL("the layout ran");
    } catch (const LayoutError &error) {
        QVERIFY2(error.message().contains(what), qPrintable(error.message()));
    }
}

QTEST_MAIN(TstPaginator)
#include "tst_paginator.moc"
