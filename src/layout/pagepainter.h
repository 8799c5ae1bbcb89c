#pragma once

#include "layout/pagemodel.h"
#include "layout/textmeasure.h"

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QVector>

class QPainter;

// Draws pages of a page model on any paint device (printer, preview) whose
// origin is the paper's top-left corner. Positions become device units
// through the device's resolution; fonts keep their point sizes.
//
// Texts are drawn as the glyphs they were measured with: each distinct line
// is laid out once, with its font on the measuring surface, kept, and placed
// by the width measured for it. The screen at any zoom and the printer then
// show the lines the PDF shows, and nothing is shaped again for a device or
// for a page drawn again.
class PagePainter
{
public:
    PagePainter();
    ~PagePainter();
    PagePainter(const PagePainter &) = delete;
    PagePainter &operator=(const PagePainter &) = delete;

    void paint(QPainter &painter, const PageModel &model, int page);
    // One page as it comes from the paginator; grey tones only unless `color`.
    void paint(QPainter &painter, const Page &page, bool color);

    // A line of a text item as it is drawn.
    struct Line
    {
        QPointF origin;     // mm from the paper's corner, on the baseline
        qreal spacing = 0;  // mm added after each space (justified lines)
        QList<QGlyphRun> runs; // in units of the measuring surface from the origin (mmPerUnit())
    };
    QVector<Line> lines(const PlacedItem &item);
    qreal mmPerUnit() const { return m_measure.mmPerUnit(); }
    // Distinct lines laid out so far.
    int linesLaidOut() const { return m_laidOut; }

private:
    const QList<QGlyphRun> &shaped(const FontStyle &font, const QString &line);

    TextMeasure m_measure;
    QHash<QString, QList<QGlyphRun>> m_shaped; // by font and text
    int m_laidOut = 0;
};
