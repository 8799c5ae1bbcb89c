/*
 * Paints a page's placed items onto a QPainter. Millimetres become device units through the
 * device's logical DPI, and colours become grey tones unless the page is in colour. Text is not
 * shaped again for each device. PagePainter caches the glyph runs of each distinct font-and-line
 * pair from its TextMeasure, and lines() places them on their baselines using the widths stored at
 * pagination. Canvas then draws them under a transform that scales measuring units to the device.
 * paint() saves and restores the painter, so the caller's pen, brush and transform come back as
 * they were.
 */
#include "pagepainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>

namespace {

// Lines kept before the memory starts again: a report's distinct lines
// (names, dates, amounts) are far fewer on the pages near each other.
constexpr int MaxShaped = 20000;

// Colours pass through unchanged in colour mode, and so do invalid ones, so an unset fill stays
// unset. Otherwise a colour becomes its qGray value with its alpha kept.
QColor shade(const QColor &c, bool color)
{
    if (color || !c.isValid())
        return c;
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

class Canvas
{
public:
    // sx and sy are device units per millimetre: at 600 dpi, 600 / 25.4 ≈ 23.6. The painter's
    // transform on entry is kept as `base`, so the text transforms build on it and return to it.
    Canvas(QPainter &painter, PagePainter &pagePainter, bool inColor)
        : p(painter), pages(pagePainter), color(inColor), sx(painter.device()->logicalDpiX() / 25.4),
          sy(painter.device()->logicalDpiY() / 25.4), base(painter.transform())
    {
    }

    QPointF at(const QPointF &mm) const { return {mm.x() * sx, mm.y() * sy}; }
    QRectF at(const QRectF &mm) const { return {at(mm.topLeft()), QSizeF(mm.width() * sx, mm.height() * sy)}; }

    QPen pen(const PlacedItem &item) const
    {
        // A width of zero or less means no outline at all, not a hairline.
        if (item.penWidth <= 0)
            return Qt::NoPen;
        QPen pen(shade(item.color, color));
        pen.setWidthF(item.penWidth * sx);
        pen.setStyle(item.penStyle);
        // Flat caps end a line exactly at its points instead of extending it by half the pen
        // width.
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    void line(const PlacedItem &item)
    {
        p.setPen(pen(item));
        p.drawLine(QLineF(at(item.line.p1()), at(item.line.p2())));
    }

    void rect(const PlacedItem &item)
    {
        p.setPen(pen(item));
        p.setBrush(item.fill.isValid() ? QBrush(shade(item.fill, color)) : QBrush(Qt::NoBrush));
        p.drawRect(at(item.rect));
    }

    void image(const PlacedItem &item)
    {
        QImage img = color ? item.image : item.image.convertToFormat(QImage::Format_Grayscale8);
        const QRectF target = at(item.rect);
        // The image is fitted inside its box with its aspect ratio kept, then centred. Example: a
        // 200×100 pixel image in a 50×50 mm box becomes 50×25 mm, centred vertically.
        const QSizeF size = QSizeF(img.size()).scaled(target.size(), Qt::KeepAspectRatio);
        QRectF placed(QPointF(0, 0), size);
        placed.moveCenter(target.center());
        p.drawImage(placed, img);
    }

    void text(const PlacedItem &item)
    {
        const QVector<PagePainter::Line> lines = pages.lines(item);
        if (lines.isEmpty())
            return;
        p.setPen(shade(item.color, color));
        // Glyphs are placed in the measuring surface's units: scaled to the
        // device around each line's origin.
        const qreal kx = sx * pages.mmPerUnit();
        const qreal ky = sy * pages.mmPerUnit();
        // Each line's transform scales glyph positions, given in measuring units from the origin,
        // into device units. It then moves them to the origin, which is already in device units,
        // and finally applies the painter's own transform.
        for (const PagePainter::Line &line : lines) {
            const QPointF origin = at(line.origin);
            p.setTransform(QTransform(kx, 0, 0, ky, origin.x(), origin.y()) * base);
            for (const QGlyphRun &run : line.runs)
                p.drawGlyphRun(QPointF(0, 0), run);
        }
        // The transform is restored so that later lines, rects and images are drawn in the
        // painter's own coordinates.
        p.setTransform(base);
    }

private:
    QPainter &p;
    PagePainter &pages;
    bool color;
    qreal sx;
    qreal sy;
    QTransform base;
};

} // namespace

PagePainter::PagePainter() = default;
PagePainter::~PagePainter() = default;

const QList<QGlyphRun> &PagePainter::shaped(const FontStyle &font, const QString &line)
{
    // The key joins family, size, the bold and italic flags and the text, so the same text in
    // another font or style gets its own entry.
    QString key;
    key.reserve(font.family.size() + line.size() + 16);
    key += font.family;
    key += u'|';
    key += QString::number(font.size);
    key += font.bold ? u'b' : u'-';
    key += font.italic ? u'i' : u'-';
    key += u'|';
    key += line;
    auto it = m_shaped.find(key);
    if (it == m_shaped.end()) {
        // At MaxShaped entries the whole cache is dropped at once and refilled as pages are drawn.
        // m_laidOut keeps counting across these clears.
        if (m_shaped.size() >= MaxShaped)
            m_shaped.clear();
        it = m_shaped.insert(key, m_measure.glyphRuns(font, line));
        ++m_laidOut;
    }
    // The returned reference points into m_shaped and is invalidated by a later insert or clear.
    // lines() copies it straight into the Line.
    return *it;
}

QVector<PagePainter::Line> PagePainter::lines(const PlacedItem &item)
{
    QVector<Line> out;
    // Vertical alignment uses the total height of the lines. Example: 3 lines of 5 mm in a 20 mm
    // box with Middle start 2.5 mm below the box's top.
    const qreal total = item.lines.size() * item.lineHeight;
    qreal top = item.rect.top();
    if (item.valign == VAlign::Middle)
        top += (item.rect.height() - total) / 2;
    else if (item.valign == VAlign::Bottom)
        top += item.rect.height() - total;
    for (int i = 0; i < item.lines.size(); ++i) {
        const QString &text = item.lines.at(i);
        // An empty line yields no Line but still takes up its height, because each origin is
        // computed from the line's index.
        if (text.isEmpty())
            continue;
        Line line;
        line.runs = shaped(item.font, text);
        // Aligned by the width measured when the page was laid out.
        const qreal width = i < item.lineWidths.size() ? item.lineWidths.at(i) : m_measure.width(item.font, text);
        qreal left = item.rect.left();
        // Left and Justify both start at the box's left edge.
        if (item.align == HAlign::Right)
            left = item.rect.right() - width;
        else if (item.align == HAlign::Center)
            left = item.rect.left() + (item.rect.width() - width) / 2;
        // The origin sits on the baseline: the line's top plus the font's ascent.
        line.origin = QPointF(left, top + i * item.lineHeight + item.ascent);
        if (item.align == HAlign::Justify) {
            line.spacing = item.justifySpacing(i, m_measure.width(item.font, QStringLiteral(" ")));
            if (line.spacing != 0) {
                // Each space's glyph pushes what follows it, as a PDF's word spacing does.
                const qreal step = line.spacing / mmPerUnit();
                qreal shift = 0;
                for (QGlyphRun &run : line.runs) {
                    // Each glyph moves by the spacing of all the spaces before it on the line.
                    // `shift` carries over from one run to the next, so later runs move along with
                    // the text before them.
                    const QList<quint32> space = run.rawFont().glyphIndexesForString(QStringLiteral(" "));
                    const QList<quint32> glyphs = run.glyphIndexes();
                    QList<QPointF> positions = run.positions();
                    for (qsizetype g = 0; g < glyphs.size(); ++g) {
                        positions[g].rx() += shift;
                        if (!space.isEmpty() && glyphs.at(g) == space.first())
                            shift += step;
                    }
                    run.setPositions(positions);
                }
            }
        }
        out.append(line);
    }
    return out;
}

void PagePainter::paint(QPainter &painter, const PageModel &model, int page)
{
    // A page number outside the model draws nothing.
    if (page < 0 || page >= model.pageCount())
        return;
    paint(painter, model.page(page), model.color);
}

void PagePainter::paint(QPainter &painter, const Page &page, bool color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    Canvas canvas(painter, *this, color);
    // Items are drawn in list order, so later items paint over earlier ones.
    for (const PlacedItem &item : page.items) {
        switch (item.kind) {
        case PlacedItem::Kind::Line:
            canvas.line(item);
            break;
        case PlacedItem::Kind::Rect:
            canvas.rect(item);
            break;
        case PlacedItem::Kind::Image:
            canvas.image(item);
            break;
        case PlacedItem::Kind::Text:
            canvas.text(item);
            break;
        }
    }
    painter.restore();
}
