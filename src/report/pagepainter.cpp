#include "pagepainter.h"

#include "report/textmeasure.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <optional>

namespace PagePainter {

namespace {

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
    Canvas(QPainter &painter, bool color)
        : p(painter), color(color), sx(painter.device()->logicalDpiX() / 25.4), sy(painter.device()->logicalDpiY() / 25.4)
    {
    }

    QPointF at(const QPointF &mm) const { return {mm.x() * sx, mm.y() * sy}; }
    QRectF at(const QRectF &mm) const { return {at(mm.topLeft()), QSizeF(mm.width() * sx, mm.height() * sy)}; }

    QPen pen(const PlacedItem &item) const
    {
        if (item.penWidth <= 0)
            return Qt::NoPen;
        QPen pen(shade(item.color, color));
        pen.setWidthF(item.penWidth * sx);
        pen.setStyle(item.penStyle);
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
        const QSizeF size = QSizeF(img.size()).scaled(target.size(), Qt::KeepAspectRatio);
        QRectF placed(QPointF(0, 0), size);
        placed.moveCenter(target.center());
        p.drawImage(placed, img);
    }

    void text(const PlacedItem &item)
    {
        if (!m_metrics || !(item.font == m_style)) {
            m_style = item.font;
            const QFont font = TextMeasure::font(item.font);
            p.setFont(font);
            m_metrics.emplace(font, p.device());
        }
        const QFontMetricsF &fm = *m_metrics;
        p.setPen(shade(item.color, color));
        const QRectF box = at(item.rect);
        const qreal lineHeight = item.lineHeight * sy;
        const qreal total = item.lines.size() * lineHeight;
        qreal top = box.top();
        if (item.valign == VAlign::Middle)
            top += (box.height() - total) / 2;
        else if (item.valign == VAlign::Bottom)
            top += box.height() - total;
        const qreal ascent = item.ascent * sy;
        for (int i = 0; i < item.lines.size(); ++i) {
            const QString &line = item.lines.at(i);
            const qreal baseline = top + i * lineHeight + ascent;
            const bool lastOfParagraph = i < item.paragraphEnds.size() ? item.paragraphEnds.at(i) : true;
            if (item.align == HAlign::Justify && !lastOfParagraph) {
                justified(fm, line, box, baseline);
                continue;
            }
            // Aligned by the width measured when the page was laid out.
            const qreal width = i < item.lineWidths.size() ? item.lineWidths.at(i) * sx : fm.horizontalAdvance(line);
            qreal x = box.left();
            if (item.align == HAlign::Right)
                x = box.right() - width;
            else if (item.align == HAlign::Center)
                x = box.left() + (box.width() - width) / 2;
            p.drawText(QPointF(x, baseline), line);
        }
    }

private:
    void justified(const QFontMetricsF &fm, const QString &line, const QRectF &box, qreal baseline)
    {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        qreal used = 0;
        for (const QString &w : words)
            used += fm.horizontalAdvance(w);
        const qreal gap = words.size() > 1 ? (box.width() - used) / (words.size() - 1) : 0;
        // A line of few long words would open up; leave it to the left then.
        if (words.size() < 2 || gap > 4 * fm.horizontalAdvance(u' ')) {
            p.drawText(QPointF(box.left(), baseline), line);
            return;
        }
        qreal x = box.left();
        for (const QString &w : words) {
            p.drawText(QPointF(x, baseline), w);
            x += fm.horizontalAdvance(w) + gap;
        }
    }

    QPainter &p;
    FontStyle m_style;
    std::optional<QFontMetricsF> m_metrics;
    bool color;
    qreal sx;
    qreal sy;
};

} // namespace

void paint(QPainter &painter, const PageModel &model, int page)
{
    if (page < 0 || page >= model.pageCount())
        return;
    paint(painter, model.page(page), model.color);
}

void paint(QPainter &painter, const Page &page, bool color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    Canvas canvas(painter, color);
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

} // namespace PagePainter
