/*
 * Checks PagePainter against TextMeasure: each item is measured first, then PagePainter turns
 * every measured line into glyph runs whose extent is compared with the measured widths and the
 * box edges. One test counts line layouts through linesLaidOut across repeated paints, a zoom and
 * a second device, so the painter must keep the lines it laid out between paint calls. The last
 * test rasterises a right-aligned amount and checks its dark pixels against the box at screen and
 * printer resolutions and at a zoom.
 */
#include "layout/pagepainter.h"
#include "layout/textmeasure.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

// The preview and the printer draw the lines as they were measured: glyph
// runs laid out once on the measuring surface, placed by the measured widths
// on any device, never shaped again for a device, a zoom or a page drawn
// again.
class TstPagePainter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesSitWhereMeasured_data();
    void linesSitWhereMeasured();
    void eachLineIsLaidOutOnce();
    void inkStaysInTheBox_data();
    void inkStaysInTheBox();
};

namespace {

// The font every item below uses unless a row gives its own.
const FontStyle Sans{QStringLiteral("Arial"), 10, false, false};

// Builds a text item and runs it through one shared TextMeasure, which fills the lines, lineWidths
// and paragraphEnds the tests read.
PlacedItem text(const QString &s, const QRectF &rect, HAlign align, bool wrap = false, const FontStyle &font = Sans)
{
    static const TextMeasure measure;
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

// Where the line's last glyph ends, in mm from the paper's corner.
qreal end(const PagePainter::Line &line, qreal mmPerUnit)
{
    // Right-most extent over all runs of the line, in the runs' own units; a run with no glyphs is
    // skipped.
    qreal right = 0;
    for (const QGlyphRun &run : line.runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (glyphs.isEmpty())
            continue;
        // A glyph ends at its position plus its advance.
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes({glyphs.last()});
        right = std::max(right, run.positions().last().x() + advances.first().x());
    }
    // Converted to mm by mmPerUnit and offset by the line's origin, which is already in mm.
    return line.origin.x() + right * mmPerUnit;
}

QImage paper(qreal dpi)
{
    // A strip of paper 210 mm wide and 60 mm tall, e.g. 96 dpi gives 794 × 227 pixels; the dots
    // per metre (96 / 0.0254 ≈ 3780) give the device its resolution.
    QImage image(qRound(210 / 25.4 * dpi), qRound(60 / 25.4 * dpi), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

// Long enough to wrap into several justified lines in a 170 mm box.
const QString Paragraph = QStringLiteral(
    "Recebi da PREFEITURA MUNICIPAL DE TORVALINDA, por meio da SECRETARIA MUNICIPAL DE SAÚDE, a importância de "
    "R$ 2.567,89 (DOIS MIL, QUINHENTOS E SESSENTA E SETE REAIS E OITENTA E NOVE CENTAVOS), referente à "
    "PRESTAÇÃO DE SERVIÇOS DE TRANSPORTE ESCOLAR.");

} // namespace

void TstPagePainter::linesSitWhereMeasured_data()
{
    QTest::addColumn<PlacedItem>("item");
    QTest::newRow("right-aligned amount ends at the box's edge")
        << text(QStringLiteral("R$ 1.234.567,89"), QRectF(100, 20, 90, 6), HAlign::Right);
    QTest::newRow("centred title sits in the middle")
        << text(QStringLiteral("RECIBO DE PAGAMENTO"), QRectF(20, 20, 170, 6), HAlign::Center);
    QTest::newRow("left text starts at the box's edge")
        << text(QStringLiteral("Valor líquido"), QRectF(20, 20, 170, 6), HAlign::Left);
    QTest::newRow("justified lines fill the box, the paragraph's last stays left")
        << text(Paragraph, QRectF(20, 20, 170, 30), HAlign::Justify, true);
    // Kerned pairs make the shaped width of the line differ from a sum of single-character widths.
    QTest::newRow("bold right-aligned with kerning pairs")
        << text(QStringLiteral("AVTAWAY Ty Yo 7.777,77"), QRectF(50, 20, 140, 6), HAlign::Right, false,
                FontStyle{QStringLiteral("Arial"), 11.5, true, false});
}

void TstPagePainter::linesSitWhereMeasured()
{
    QFETCH(PlacedItem, item);
    PagePainter pages;
    // One painter line per measured line, in the same order.
    const QVector<PagePainter::Line> lines = pages.lines(item);
    QCOMPARE(lines.size(), item.lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const PagePainter::Line &line = lines.at(i);
        const qreal start = line.origin.x();
        const qreal stop = end(line, pages.mmPerUnit());
        // A missing paragraphEnds entry counts as a paragraph's end, so a line without one is
        // treated as last.
        const bool last = item.paragraphEnds.value(i, true);
        const QString where = QStringLiteral("line %1 \"%2\": %3..%4").arg(i).arg(item.lines.at(i)).arg(start).arg(stop);
        // The glyphs span the measured width.
        if (line.spacing == 0)
            QVERIFY2(std::abs(stop - start - item.lineWidths.at(i)) < 0.01, qPrintable(where));
        // Justified lines carry extra word spacing, so the width check above applies only to
        // unstretched lines; here the line is pinned to the edge its alignment names, within 0.01
        // mm.
        switch (item.align) {
        case HAlign::Right:
            QVERIFY2(std::abs(stop - item.rect.right()) < 0.01, qPrintable(where));
            break;
        case HAlign::Center:
            QVERIFY2(std::abs((start + stop) / 2 - item.rect.center().x()) < 0.01, qPrintable(where));
            break;
        case HAlign::Justify:
            QVERIFY2(std::abs(start - item.rect.left()) < 0.01, qPrintable(where));
            if (!last)
                QVERIFY2(line.spacing > 0 && std::abs(stop - item.rect.right()) < 0.01, qPrintable(where));
            else
                QCOMPARE(line.spacing, 0.0);
            break;
        case HAlign::Left:
            QVERIFY2(std::abs(start - item.rect.left()) < 0.01, qPrintable(where));
            break;
        }
    }
}

void TstPagePainter::eachLineIsLaidOutOnce()
{
    Page page;
    page.items << text(QStringLiteral("SECRETARIA MUNICIPAL DE SAÚDE"), QRectF(20, 10, 170, 6), HAlign::Center)
               << text(QStringLiteral("R$ 2.567,89"), QRectF(100, 20, 90, 6), HAlign::Right)
               << text(QStringLiteral("R$ 2.567,89"), QRectF(20, 20, 60, 6), HAlign::Left)
               << text(Paragraph, QRectF(20, 30, 170, 30), HAlign::Justify, true);
    // The two amount items share text and font, so they count once: title 1 + amount 1 + one per
    // paragraph line.
    const int distinct = 2 + int(page.items.last().lines.size());
    PagePainter pages;
    QImage screen = paper(96);
    {
        QPainter painter(&screen);
        // The first paint lays every distinct line out.
        pages.paint(painter, page, true);
        QCOMPARE(pages.linesLaidOut(), distinct);
        // The next page, a zoom and the printer's resolution lay nothing out again.
        pages.paint(painter, page, false);
        painter.scale(2.5, 2.5);
        pages.paint(painter, page, true);
    }
    QImage printer = paper(600);
    // The same painter on a 600 dpi image: the count must not move.
    QPainter painter(&printer);
    pages.paint(painter, page, true);
    QCOMPARE(pages.linesLaidOut(), distinct);
}

void TstPagePainter::inkStaysInTheBox_data()
{
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("screen") << 96.0 << 1.0;
    QTest::newRow("screen zoomed in") << 96.0 << 2.0;
    QTest::newRow("printer") << 600.0 << 1.0;
}

void TstPagePainter::inkStaysInTheBox()
{
    // Drawn through the device's resolution and the preview's zoom: the
    // ink of a right-aligned amount lies in its box and reaches its edge.
    QFETCH(qreal, dpi);
    QFETCH(qreal, zoom);
    const QRectF box(100, 20, 90, 8);
    Page page;
    page.items << text(QStringLiteral("R$ 1.234.567,89"), box, HAlign::Right);
    // Sized for dpi × zoom, but the dots per metre are set back to the device's dpi, so the zoom
    // comes only from painter.scale.
    QImage image = paper(dpi * zoom);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    {
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        PagePainter().paint(painter, page, true);
    }
    // Bounding box of every pixel darker than mid grey.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // Pixels per mm on this image, e.g. 96 dpi at zoom 2 gives about 7.56, putting the box's left
    // edge near pixel 756.
    const qreal px = dpi * zoom / 25.4;
    const QRectF expected(box.left() * px, box.top() * px, box.width() * px, box.height() * px);
    QVERIFY2(!ink.isEmpty(), "nothing drawn");
    // One pixel of slack on each side; ink.right() is the last dark column, so one more gives its
    // right edge for the gap check, which at 600 dpi (about 23.6 px per mm) may reach about 7.4
    // pixels.
    QVERIFY2(expected.adjusted(-1, -1, 1, 1).contains(QRectF(ink)), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                                                  .arg(ink.x())
                                                                                  .arg(ink.y())
                                                                                  .arg(ink.width())
                                                                                  .arg(ink.height())));
    // The last digit's ink ends near the edge: a pixel and a half, and its side bearing.
    QVERIFY2(expected.right() - (ink.right() + 1) < 1.5 + 0.25 * px, qPrintable(QString::number(ink.right())));
}

QTEST_MAIN(TstPagePainter)
#include "tst_pagepainter.moc"
