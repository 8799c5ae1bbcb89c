#pragma once

#include "layout/layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <QHash>

#include <memory>

struct PlacedItem;

// Measures and breaks texts in millimetres, on a 1200 dpi surface without
// hinting, so that what fits here fits on paper and in the preview alike.
// Needs a QGuiApplication (fonts).
class TextMeasure
{
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure &) = delete;
    TextMeasure &operator=(const TextMeasure &) = delete;

    static constexpr qreal MinimumShrink = 5; // points

    // The font a FontStyle stands for, with the free metric twins of the usual
    // office fonts standing in for them.
    static QFont font(const FontStyle &style);

    qreal width(const FontStyle &font, const QString &text) const;
    qreal lineHeight(const FontStyle &font) const;
    qreal ascent(const FontStyle &font) const;
    // The text cut to `width` mm, ending in "…" when cut.
    QString elide(const FontStyle &font, const QString &text, qreal width) const;

    // One line laid out as it was measured: its glyphs, placed in units of
    // the measuring surface (mmPerUnit()) from the line's start on its
    // baseline. Their advances add up to width(font, line).
    QList<QGlyphRun> glyphRuns(const FontStyle &font, const QString &line) const;
    qreal mmPerUnit() const { return m_mmPerUnit; }

    // Breaks item.text into item.lines (and their widths) inside item.rect by its wrap and fit:
    // Clip keeps the lines that fit (the last one ending in "…"), Shrink takes
    // smaller sizes down to MinimumShrink first, Grow makes the rect taller.
    // `shape`, when given, stands for the box, font, wrap and fit of the item
    // (an element of a layout): its texts are then remembered by text alone.
    void layout(PlacedItem &item, const void *shape = nullptr) const;

private:
    // What layout() found for one text in one box, remembered.
    struct Broken
    {
        FontStyle font;
        QStringList lines;
        QVector<bool> ends;
        QVector<qreal> widths;
        qreal lineHeight = 0;
        qreal ascent = 0;
        qreal height = 0;
    };
    static constexpr int MaxRemembered = 20000;
    // What the remembered texts may take in all, roughly (texts, lines and
    // the tables' own room): past it they are forgotten and remembered anew,
    // so that a run of long texts that hardly repeat (a statement's notes)
    // stays in flat memory.
    static constexpr qsizetype MaxRememberedBytes = 2 * 1024 * 1024;
    // A text with its hash, worked out once: the table's probes then compare
    // hashes, and texts only when those match (many texts of a column share
    // a length and a beginning: dates, "FORNECEDOR 0123").
    struct Key
    {
        QString text;
        size_t hash = 0;
        friend bool operator==(const Key &a, const Key &b) { return a.hash == b.hash && a.text == b.text; }
        friend size_t qHash(const Key &key, size_t seed = 0) { return key.hash ^ seed; }
    };
    void breakInto(PlacedItem &item) const;

    struct Metrics;
    const Metrics &metrics(const FontStyle &font) const;
    // Lines of at most `width` mm (cut with "…" when not wrapping) and their
    // widths; '\n' ends a paragraph. *widest: the widest paragraph uncut.
    void breakLines(const FontStyle &font, const QString &text, qreal width, bool wrap, Broken *out,
                    qreal *widest) const;

    QImage m_device;
    qreal m_mmPerUnit;
    mutable QHash<QString, std::shared_ptr<Metrics>> m_cache;
    mutable QHash<Key, Broken> m_layouts;
    mutable qsizetype m_layoutsBytes = 0;
    mutable qsizetype m_rememberedBytes = 0; // of every table
    void forgetRemembered() const;
    // Texts of one shape, remembered while that pays: a shape whose texts
    // hardly repeat (an amount on every row) stops being remembered.
    struct ShapeMemory
    {
        QHash<Key, Broken> texts;
        int lookups = 0;
        int hits = 0;
        bool off = false;
        qsizetype bytes = 0;
    };
    mutable QHash<const void *, ShapeMemory> m_byShape;
    // Widths of single characters and of pairs (their kerning), per font.
    struct Advances
    {
        QVector<qreal> single = QVector<qreal>(0x250, -1); // by character, -1: not shaped yet
        QHash<quint32, qreal> pairs;
    };
    mutable QHash<const Metrics *, Advances> m_advances;
    qreal advance(const Metrics &m, const QString &text) const;
    mutable const Metrics *m_last = nullptr;
    mutable FontStyle m_lastStyle;
};
