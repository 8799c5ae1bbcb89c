#pragma once

#include "layout/layout.h"

// Pieces of the layouts built in code.
namespace LayoutParts {

// A text from x0 to x1 and `top` down, in mm from the band's corner; `text`
// in the notation of layout files. Long amounts shrink rather than being cut.
LayoutElement text(qreal x0, qreal x1, qreal top, qreal height, const FontStyle &font, const QString &text,
                   HAlign align = HAlign::Left, const QString &name = {});
// A thin line across the band at y.
LayoutElement rule(qreal y, qreal width);
Band band(BandType type, qreal height);

}
