#pragma once

#include "layout/fieldformat.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// The data model of a layout: plain values, built by the layout file reader or
// in code. All lengths are millimetres; element positions are relative to the
// top-left corner of their band, whose left edge is the page's left margin.

struct FontStyle
{
    QString family = QStringLiteral("Arial");
    qreal size = 10; // points
    bool bold = false;
    bool italic = false;
    friend bool operator==(const FontStyle &, const FontStyle &) = default;
};

// A piece of an element's text: literal text or a value filled in at run time.
struct TextPiece
{
    enum class Kind {
        Literal,    // text
        Column,     // a column of a data view: view (empty: the band's) and column
        Variable,   // a <var> of the layout file
        PageNumber, // page, counting from 1
        PageCount,  // pages of the whole run
        Today,      // the run's date
        Copy,       // 1, 2, ... inside a band printed in several copies
        Sum,        // sum of a column over the band's rows
        Count,      // number of the band's rows
    };
    Kind kind = Kind::Literal;
    QString text;
    QString view;
    QString column;
    FieldFormat format;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };
// What a text does when it does not fit its box: cut (the last line ends in
// "…"), shrink its font, or make the box and the band taller.
enum class Fit { Clip, Shrink, Grow };

struct LayoutElement
{
    enum class Kind { Text, Field, Expression, Line, Rect, Image };
    Kind kind = Kind::Text;
    int line = 0; // where it stands in the layout file, for messages
    QString name; // optional; lets tests and readers find the placed item

    QRectF box;     // text, field, expression, rect, image
    QLineF segment; // line

    QVector<TextPiece> pieces;
    FontStyle font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = false;
    Fit fit = Fit::Clip;
    QColor color = Qt::black;
    QColor fill;            // invalid: none
    qreal border = 0;       // frame around a text or rect, line width in mm; 0: none
    qreal penWidth = 0.2;   // line
    Qt::PenStyle penStyle = Qt::SolidLine;
    QImage image;
    int onlyCopy = 0; // printed only in that copy of the band; 0: in every copy
};

enum class BandType {
    Title,            // once, on the first page, under the page header
    PageHeader,       // top of every page
    ColumnHeader,     // under the page header (and the title) on every page
    GroupHeader,      // when the value of its column changes in the detail view
    Detail,           // once per row of the detail view
    SubDetail,        // once per row of a second view linked to the detail row
    SubDetailSummary, // after the sub-detail rows of each detail row
    GroupFooter,      // closing its group
    Summary,          // once, after the last detail row
    PageFooter,       // bottom of every page
};

struct Band
{
    BandType type = BandType::Detail;
    int line = 0;
    qreal height = 0;
    QString view;        // detail and sub-detail
    QString groupColumn; // group header and footer
    QString linkColumn;  // sub-detail: its column that must equal...
    QString masterColumn; // ...this column of the detail row
    int copies = 1;       // printed this many times in a row, kept on one page
    bool newPageBefore = false;
    bool newPageAfter = false;
    bool repeat = false; // group header printed again on each new page of its group
    QVector<LayoutElement> elements;
};

struct Layout
{
    QString fileName; // path of the file it came from, or a name for a built-in layout
    QString title;
    QString paperName = QStringLiteral("A4");
    QSizeF paper = QSizeF(210, 297); // portrait width x height
    bool landscape = false;
    QMarginsF margins = QMarginsF(10, 10, 10, 10);
    bool color = true;
    FontStyle font;
    QHash<QString, QString> variables;
    QVector<Band> bands;

    QSizeF pageSize() const { return landscape ? paper.transposed() : paper; }
    qreal printableWidth() const { return pageSize().width() - margins.left() - margins.right(); }
    const Band *band(BandType type) const;
    QVector<const Band *> bandsOf(BandType type) const;
};
