/*
 * Builds layout elements and bands for layouts assembled in code, filling the fields that a layout
 * file would otherwise supply, so the paginator handles both kinds of layout the same way.
 */
#include "layoutparts.h"

#include "layout/texttemplate.h"

namespace LayoutParts {

LayoutElement text(qreal x0, qreal x1, qreal top, qreal height, const FontStyle &font, const QString &text,
                   HAlign align, const QString &name)
{
    LayoutElement e;
    e.kind = LayoutElement::Kind::Text;
    e.name = name;
    // The box width comes from its two edges: x0 = 10 and x1 = 60 give a box 50 mm wide whose
    // corner is at (10, top).
    e.box = QRectF(x0, top, x1 - x0, height);
    e.font = font;
    e.align = align;
    e.fit = Fit::Shrink;
    e.valign = VAlign::Middle;
    QString error;
    e.pieces = *TextTemplate::parse(text, &error);
    return e;
}

LayoutElement rule(qreal y, qreal width)
{
    LayoutElement e;
    e.kind = LayoutElement::Kind::Line;
    e.segment = QLineF(0, y, width, y);
    e.penWidth = 0.2;
    return e;
}

Band band(BandType type, qreal height)
{
    Band b;
    b.type = type;
    b.height = height;
    return b;
}

} // namespace LayoutParts
