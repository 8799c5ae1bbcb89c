#include "reportfixture.h"

#include "layout/paginator.h"
#include "layout/pdfdocument.h"
#include "layout/textmeasure.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

// The PDF writer's files as an archive takes them: PDF/A-2b with every font
// embedded as a subset of the face the text was measured with, read back by
// poppler, qpdf and an independent validator; texts through the fonts'
// encoding; lines placed by their measured widths.
class TstPdfDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void archiveProperties_data();
    void archiveProperties();
    void textThroughTheEncoding_data();
    void textThroughTheEncoding();
    void winAnsiLettersAreWrittenAsTheirCodes();
    void facesOfTheLayouts();
    void rightAlignedLineEndsAtTheEdge();

private:
    QString write(const QVector<Page> &pages, const QString &title = QStringLiteral("Teste"), bool color = true);

    QTemporaryDir m_dir;
    TextMeasure m_measure;
    int m_files = 0;
};

namespace {

const FontStyle Sans{QStringLiteral("Arial"), 10, false, false};

PlacedItem text(const TextMeasure &measure, const QString &s, const FontStyle &font, const QRectF &rect,
                HAlign align = HAlign::Left, bool wrap = false)
{
    PlacedItem item;
    item.kind = PlacedItem::Kind::Text;
    item.text = s;
    item.rect = rect;
    item.font = font;
    item.align = align;
    item.wrap = wrap;
    measure.layout(item);
    return item;
}

// Every kind of item the paginator places, in every face the layouts name.
Page everyKind(const TextMeasure &measure)
{
    Page page;
    FontStyle bold = Sans;
    bold.bold = true;
    FontStyle italic = Sans;
    italic.italic = true;
    const FontStyle mono{QStringLiteral("Lucida Console"), 10, true, false};
    page.items << text(measure, QStringLiteral("RECIBO DE PAGAMENTO nº 000101"), bold, QRectF(20, 20, 120, 6))
               << text(measure, QStringLiteral("Observação em itálico"), italic, QRectF(20, 28, 120, 6))
               << text(measure, QStringLiteral("IMPOSTO DE RENDA – TRANSPORTES"), mono, QRectF(20, 36, 170, 6))
               << text(measure, QStringLiteral("R$ 2.567,89"), Sans, QRectF(120, 44, 70, 6), HAlign::Right)
               << text(measure,
                       QStringLiteral("Recebi da PREFEITURA MUNICIPAL a importância de R$ 2.567,89 (dois mil, "
                                      "quinhentos e sessenta e sete reais e oitenta e nove centavos), referente "
                                      "à prestação de serviços de transporte escolar."),
                       Sans, QRectF(20, 52, 170, 20), HAlign::Justify, true)
               << text(measure, QStringLiteral("Página 1 de ") + Paginator::PageCountMark, Sans,
                       QRectF(150, 280, 40, 6), HAlign::Right);
    PlacedItem rule;
    rule.kind = PlacedItem::Kind::Line;
    rule.line = QLineF(20, 75, 190, 75);
    rule.penWidth = 0.3;
    rule.penStyle = Qt::DashLine;
    rule.color = QColor(200, 0, 0);
    page.items << rule;
    PlacedItem box;
    box.kind = PlacedItem::Kind::Rect;
    box.rect = QRectF(20, 80, 80, 20);
    box.penWidth = 0.2;
    box.fill = QColor(224, 224, 224);
    page.items << box;
    // An image with a half-transparent half: written without its alpha.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255, 255));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0, 128));
    }
    PlacedItem picture;
    picture.kind = PlacedItem::Kind::Image;
    picture.rect = QRectF(120, 80, 20, 20);
    picture.image = image;
    page.items << picture;
    return page;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString TstPdfDocument::write(const QVector<Page> &pages, const QString &title, bool color)
{
    // ZELVARIN_PDF_DIR keeps the files, to look at them.
    const QString dir = qEnvironmentVariableIsSet("ZELVARIN_PDF_DIR") ? qEnvironmentVariable("ZELVARIN_PDF_DIR") : m_dir.path();
    const QString path = dir + QStringLiteral("/doc%1.pdf").arg(++m_files);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    PageModel setup;
    setup.title = title;
    setup.pageSize = QSizeF(210, 297);
    setup.color = color;
    PdfDocument document(&file, setup);
    for (const Page &page : pages)
        document.addPage(page);
    if (pages.isEmpty())
        document.addPage({});
    return document.finish(int(pages.size())) ? path : QString();
}

void TstPdfDocument::archiveProperties_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("color");
    QTest::newRow("every kind of item, in colour") << 2 << QStringLiteral("Recibos") << true;
    QTest::newRow("every kind of item, in grey") << 1 << QStringLiteral("Recibos") << false;
    QTest::newRow("an empty run: one blank page, no fonts") << 0 << QStringLiteral("Relatório") << true;
    QTest::newRow("a title with markup and accents") << 1 << QStringLiteral("Serviços <A&B> \"2024\"") << true;
    QTest::newRow("no title") << 1 << QString() << true;
}

void TstPdfDocument::archiveProperties()
{
    QFETCH(int, pages);
    QFETCH(QString, title);
    QFETCH(bool, color);
    const QString pdf = write(QVector<Page>(pages, everyKind(m_measure)), title, color);
    QVERIFY(!pdf.isEmpty());
    const QString problems = pdfaProblems(pdf, true);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(pdfPages(pdf), std::max(1, pages));
    if (pages > 0)
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Página 1 de %1").arg(pages)));
}

void TstPdfDocument::textThroughTheEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Portuguese letters and signs") << QStringLiteral("AÇÃO é às ô º ª § ü")
                                                  << QStringLiteral("AÇÃO é às ô º ª § ü");
    QTest::newRow("WinAnsi's upper half") << QStringLiteral("€ – — “x” ‘y’ • … ™ Œ š")
                                          << QStringLiteral("€ – — “x” ‘y’ • … ™ Œ š");
    QTest::newRow("every letter of WinAnsi beyond Latin-1") << QStringLiteral("ŠTEFAN ŽOFIA ŒUVRE šž œ Ÿ ƒ ‰ ‹› † ‡ ‚ „")
                                                             << QStringLiteral("ŠTEFAN ŽOFIA ŒUVRE šž œ Ÿ ƒ ‰ ‹› † ‡ ‚ „");
    QTest::newRow("characters WinAnsi lacks show as ?") << QStringLiteral("ok ✓ 日本 →")
                                                        << QStringLiteral("ok ? ?? ?");
    QTest::newRow("a tab left in a value is a space") << QStringLiteral("SETOR\tESCOLAS") << QStringLiteral("SETOR ESCOLAS");
    QTest::newRow("parentheses and backslash") << QStringLiteral("(a) \\ b)") << QStringLiteral("(a) \\ b)");
}

void TstPdfDocument::textThroughTheEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Page page;
    page.items << ::text(m_measure, text, Sans, QRectF(20, 20, 170, 8));
    const QString pdf = write({page});
    QCOMPARE(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), shown);
    const QString problems = pdfaProblems(pdf);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// Š and Ž are written as WinAnsi's own codes 0x8A and 0x8E in the page's
// text, not as "?".
void TstPdfDocument::winAnsiLettersAreWrittenAsTheirCodes()
{
    Page page;
    page.items << ::text(m_measure, QStringLiteral("Š-Ž"), Sans, QRectF(20, 20, 170, 8));
    const QString pdf = write({page});
    const QString plain = m_dir.filePath(QStringLiteral("plain.pdf"));
    run(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain});
    QFile file(plain);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.contains("\x8A") && bytes.contains("\x8E"), "no 0x8A / 0x8E in the page");
    QVERIFY(!bytes.contains("(?-?)"));
    QCOMPARE(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), QStringLiteral("Š-Ž"));
}

void TstPdfDocument::facesOfTheLayouts()
{
    // Arial and Lucida Console of the layouts are drawn, and embedded, as
    // their metric twins; sizes of one face share its font.
    Page page;
    FontStyle big = Sans;
    big.size = 14;
    FontStyle bold = Sans;
    bold.bold = true;
    const FontStyle mono{QStringLiteral("Lucida Console"), 10, true, false};
    const FontStyle serif{QStringLiteral("Times New Roman"), 10, false, true};
    page.items << ::text(m_measure, QStringLiteral("normal"), Sans, QRectF(20, 20, 100, 8))
               << ::text(m_measure, QStringLiteral("grande"), big, QRectF(20, 30, 100, 8))
               << ::text(m_measure, QStringLiteral("negrito"), bold, QRectF(20, 40, 100, 8))
               << ::text(m_measure, QStringLiteral("mono"), mono, QRectF(20, 50, 100, 8))
               << ::text(m_measure, QStringLiteral("serifa"), serif, QRectF(20, 60, 100, 8));
    const QString pdf = write({page});
    QStringList faces;
    const QStringList rows = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    for (const QString &row : rows)
        faces << row.section(u' ', 0, 0).section(u'+', 1);
    faces.sort();
    QCOMPARE(faces, QStringList({QStringLiteral("LiberationMono-Bold"), QStringLiteral("LiberationSans"),
                                 QStringLiteral("LiberationSans-Bold"), QStringLiteral("LiberationSerif-Italic")}));
    const QString problems = pdfaProblems(pdf);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TstPdfDocument::rightAlignedLineEndsAtTheEdge()
{
    // The embedded widths and kerning are those the line was measured with:
    // a right-aligned amount ends where its box does, but for the measuring
    // surface's rounding of each advance to its pixel (1/1200 inch).
    Page page;
    const QRectF box(100, 50, 90, 8);
    const QString amount = QStringLiteral("R$ 1.234.567,89 AVTAWAY");
    page.items << ::text(m_measure, amount, Sans, box, HAlign::Right);
    const QString pdf = write({page});
    const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(R"re(<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)")re"));
    qreal right = 0;
    for (auto it = word.globalMatch(bbox); it.hasNext();)
        right = std::max(right, it.next().captured(1).toDouble());
    const qreal slack = amount.size() * 0.5 * 72 / 1200;
    QVERIFY2(std::abs(right - box.right() * 72 / 25.4) < slack, qPrintable(QString::number(right)));
}

QTEST_MAIN(TstPdfDocument)
#include "tst_pdfdocument.moc"
