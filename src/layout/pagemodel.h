#pragma once

#include "layout/layout.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// What pagination produces and painting draws: every item placed on its page,
// in millimetres from the paper's top-left corner.
struct PlacedItem
{
    enum class Kind { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    QString name; // the element's name in the layout, if it has one
    int sourceLine = 0;
    QRectF rect;
    QLineF line;

    // Text: the whole text, the lines it was broken into (each fits the box's
    // width) and, per line, whether it ends a paragraph (not stretched when
    // justified) and its width.
    QString text;
    QStringList lines;
    QVector<bool> paragraphEnds;
    QVector<qreal> lineWidths; // mm, as measured: what aligns each line when drawn
    FontStyle font; // size after any shrinking
    qreal lineHeight = 0; // mm
    qreal ascent = 0;     // mm
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = false;
    Fit fit = Fit::Clip;

    QColor color = Qt::black;
    QColor fill;
    qreal penWidth = 0; // line, frame of a rect
    Qt::PenStyle penStyle = Qt::SolidLine;
    QImage image;

    // What a justified text adds to each space of line `lineIndex` (mm) to fill
    // its box, `space` being the space's width (mm): 0 for a paragraph's
    // last line, and for a line of few long words, which would open up and
    // stays to the left.
    qreal justifySpacing(int lineIndex, qreal space) const;
};

struct Page
{
    QVector<PlacedItem> items;
};

// Pages written to a temporary file as they are laid out and read back one
// at a time: a long report held for the preview without holding its pages.
class PageSpool
{
public:
    PageSpool();
    ~PageSpool();
    PageSpool(const PageSpool &) = delete;
    PageSpool &operator=(const PageSpool &) = delete;

    void append(const Page &page); // throws LayoutError when the file cannot be written
    int count() const { return int(m_offsets.size()); }
    Page read(int index) const;

private:
    struct File;
    std::unique_ptr<File> m_file;
    QVector<qint64> m_offsets;
};

// The pages of a run: kept in `pages`, or in a spool for long runs.
struct PageModel
{
    QString title;
    QSizeF pageSize;   // mm, as printed (landscape already turned)
    bool landscape = false;
    QString paperName;
    bool color = true;
    bool cancelled = false;
    QVector<Page> pages;
    std::shared_ptr<const PageSpool> spool;

    // The paper and title of a layout, without pages.
    static PageModel describing(const Layout &layout);

    int pageCount() const { return spool ? spool->count() : int(pages.size()); }
    Page page(int index) const { return spool ? spool->read(index) : pages.at(index); }
    // The text items of a page, or of every page with -1.
    QVector<const PlacedItem *> texts(int page = -1) const;
    // The text items with that element name.
    QVector<const PlacedItem *> named(const QString &name, int page = -1) const;
};
