#include "textmeasure.h"

#include "layout/pagemodel.h"
#include "layout/paginator.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal Dpi = 1200;
// Room left for the rounding of glyph advances on other resolutions.
constexpr qreal WidthSlack = 0.995;
constexpr qreal Epsilon = 0.01;

void installSubstitutes()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Lucida Console"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    Q_UNUSED(done);
}

QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

struct TextMeasure::Metrics
{
    Metrics(const QFont &f, const QPaintDevice *device)
        : font(f), fm(f, device), lineSpacing(fm.lineSpacing()), ascent(fm.ascent())
    {
    }
    QFont font;
    QFontMetricsF fm;
    qreal lineSpacing;
    qreal ascent;
};

TextMeasure::TextMeasure() : m_device(1, 1, QImage::Format_ARGB32), m_mmPerUnit(25.4 / Dpi)
{
    installSubstitutes();
    m_device.setDotsPerMeterX(qRound(Dpi / 0.0254));
    m_device.setDotsPerMeterY(qRound(Dpi / 0.0254));
}

TextMeasure::~TextMeasure() = default;

QFont TextMeasure::font(const FontStyle &style)
{
    installSubstitutes();
    QFont f(style.family);
    f.setPointSizeF(style.size);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

const TextMeasure::Metrics &TextMeasure::metrics(const FontStyle &style) const
{
    // Texts come in runs of the same font: most lookups are the last one.
    if (m_last && style == m_lastStyle)
        return *m_last;
    const QString key = style.family + u'|' + QString::number(style.size) + (style.bold ? u'b' : u'-')
        + (style.italic ? u'i' : u'-');
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, std::make_shared<Metrics>(font(style), &m_device));
    m_last = it->get();
    m_lastStyle = style;
    return *m_last;
}

qreal TextMeasure::width(const FontStyle &font, const QString &text) const
{
    return metrics(font).fm.horizontalAdvance(text) * m_mmPerUnit;
}

qreal TextMeasure::lineHeight(const FontStyle &font) const
{
    return metrics(font).lineSpacing * m_mmPerUnit;
}

qreal TextMeasure::ascent(const FontStyle &font) const
{
    return metrics(font).ascent * m_mmPerUnit;
}

QString TextMeasure::elide(const FontStyle &font, const QString &text, qreal width) const
{
    const Metrics &m = metrics(font);
    return m.fm.elidedText(text, Qt::ElideRight, width * WidthSlack / m_mmPerUnit);
}

QList<QGlyphRun> TextMeasure::glyphRuns(const FontStyle &font, const QString &line) const
{
    const Metrics &m = metrics(font);
    QTextLayout layout(line, m.font, &m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    if (!laid.isValid()) {
        layout.endLayout();
        return {};
    }
    laid.setLineWidth(1e6); // no break: far wider than any paper at 1200 dpi
    layout.endLayout();
    QList<QGlyphRun> runs = laid.glyphRuns();
    const QPointF origin(laid.x(), laid.y() + laid.ascent());
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &p : positions)
            p -= origin;
        run.setPositions(positions);
    }
    return runs;
}

// A text's width as the shaper gives it, from the widths of its characters
// and of its pairs of characters (their kerning), each shaped once: exact for
// the texts of reports (Latin letters, digits and signs), whose fonts change
// a glyph's advance only by the glyph before it. A text that could form a
// ligature ("fi", "fl"...) or that holds other scripts is shaped whole.
qreal TextMeasure::advance(const Metrics &m, const QString &text) const
{
    const qsizetype n = text.size();
    if (n == 0 || n > 200)
        return m.fm.horizontalAdvance(text);
    // The page count's stand-in (a footer's "Página 3 de #") is one more
    // character, kept in the last place of the table.
    constexpr char16_t Mark = Paginator::PageCountMark.unicode();
    constexpr qsizetype MarkAt = 0x24F;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'f' || (u >= MarkAt && u != Mark) || u < 0x20)
            return m.fm.horizontalAdvance(text);
    }
    Advances &a = m_advances[&m];
    qreal *single = a.single.data();
    qreal total = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        const qsizetype at = u == Mark ? MarkAt : u;
        if (single[at] < 0)
            single[at] = m.fm.horizontalAdvance(QString(QChar(u)));
        total += single[at];
        if (i > 0) {
            const quint32 key = quint32(previous) << 16 | u;
            auto pair = a.pairs.constFind(key);
            if (pair == a.pairs.cend()) {
                const QChar two[] = {QChar(previous), QChar(u)};
                pair = a.pairs.insert(key, m.fm.horizontalAdvance(QString(two, 2)) - single[previous == Mark ? MarkAt : previous]
                                               - single[at]);
            }
            total += *pair;
        }
        previous = u;
    }
    return total;
}

void TextMeasure::breakLines(const FontStyle &font, const QString &text, qreal width, bool wrap, Broken *out,
                             qreal *widest) const
{
    const Metrics &m = metrics(font);
    const qreal limit = width * WidthSlack / m_mmPerUnit;
    const QStringList paragraphs = text.contains(u'\n') ? text.split(u'\n') : QStringList{text};
    for (const QString &paragraph : paragraphs) {
        const qreal advance = this->advance(m, paragraph);
        *widest = std::max(*widest, advance * m_mmPerUnit);
        if (advance <= limit) {
            out->lines << paragraph;
            out->widths << advance * m_mmPerUnit;
            out->ends << true;
            continue;
        }
        if (!wrap) {
            const QString cut = m.fm.elidedText(paragraph, Qt::ElideRight, limit);
            out->lines << cut;
            out->widths << m.fm.horizontalAdvance(cut) * m_mmPerUnit;
            out->ends << true;
            continue;
        }
        QTextLayout layout(paragraph, m.font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        struct Span
        {
            int start;
            int length;
            qreal width;
        };
        QVector<Span> spans;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(limit);
            spans.append({line.textStart(), line.textLength(), line.naturalTextWidth() * m_mmPerUnit});
        }
        layout.endLayout();
        for (int i = 0; i < spans.size(); ++i) {
            out->lines << trimRight(paragraph.mid(spans[i].start, spans[i].length));
            out->widths << spans[i].width;
            out->ends << (i == spans.size() - 1);
        }
    }
}

void TextMeasure::layout(PlacedItem &item, const void *shape) const
{
    // Reports repeat their values (a department, a supplier, a date): each
    // distinct text in a given box is broken once.
    QHash<Key, Broken> *remembered = &m_layouts;
    qsizetype *tableBytes = &m_layoutsBytes;
    Key key;
    int *hits = nullptr;
    if (shape) {
        ShapeMemory &memory = m_byShape[shape];
        if (memory.off) {
            breakInto(item);
            return;
        }
        if (++memory.lookups == 2000 && memory.hits < 200) {
            memory.off = true;
            memory.texts.clear();
            m_rememberedBytes -= memory.bytes;
            memory.bytes = 0;
        }
        remembered = &memory.texts;
        tableBytes = &memory.bytes;
        key.text = item.text;
        hits = &memory.hits;
    } else {
        key.text.reserve(item.text.size() + 64);
        key.text += item.font.family;
        const qint32 box[] = {qint32(qRound(item.font.size * 100)), qint32(qRound(item.rect.width() * 1000)),
                              qint32(qRound(item.rect.height() * 1000)),
                              qint32(item.font.bold | item.font.italic << 1 | item.wrap << 2 | int(item.fit) << 3)};
        // The numbers' bytes, as so many QChars.
        key.text.append(reinterpret_cast<const QChar *>(box), sizeof(box) / (sizeof(QChar)));
        key.text += item.text;
    }
    key.hash = qHash(key.text);
    auto it = remembered->constFind(key);
    if (it != remembered->cend()) {
        if (hits)
            ++*hits;
        const Broken &b = *it;
        item.font = b.font;
        item.lines = b.lines;
        item.paragraphEnds = b.ends;
        item.lineWidths = b.widths;
        item.lineHeight = b.lineHeight;
        item.ascent = b.ascent;
        item.rect.setHeight(b.height);
        return;
    }
    breakInto(item);
    // The entry's place in the table, its texts and its lines' vectors, each
    // allocation with its header.
    qsizetype cost = 480 + 2 * key.text.size();
    for (const QString &line : std::as_const(item.lines))
        cost += 2 * line.size() + 72;
    if (remembered->size() >= MaxRemembered || m_rememberedBytes + cost > MaxRememberedBytes) {
        if (remembered->size() >= MaxRemembered) {
            remembered->clear();
            m_rememberedBytes -= *tableBytes;
            *tableBytes = 0;
        }
        if (m_rememberedBytes + cost > MaxRememberedBytes)
            forgetRemembered();
    }
    remembered->insert(key, Broken{item.font, item.lines, item.paragraphEnds, item.lineWidths, item.lineHeight,
                                 item.ascent, item.rect.height()});
    *tableBytes += cost;
    m_rememberedBytes += cost;
}

void TextMeasure::forgetRemembered() const
{
    m_layouts = {};
    m_layoutsBytes = 0;
    for (ShapeMemory &memory : m_byShape) {
        memory.texts = {}; // its room too
        memory.bytes = 0;
    }
    m_rememberedBytes = 0;
}

void TextMeasure::breakInto(PlacedItem &item) const
{
    const qreal boxWidth = item.rect.width();
    const qreal boxHeight = item.rect.height();
    const FontStyle asked = item.font;
    qreal widest = 0;

    auto compute = [&](const FontStyle &f) {
        Broken broken;
        widest = 0;
        breakLines(f, item.text, boxWidth, item.wrap, &broken, &widest);
        item.font = f;
        item.lines = std::move(broken.lines);
        item.paragraphEnds = std::move(broken.ends);
        item.lineWidths = std::move(broken.widths);
        item.lineHeight = lineHeight(f);
        item.ascent = ascent(f);
    };
    auto fits = [&] {
        if (item.lines.size() * item.lineHeight > boxHeight + Epsilon && item.lines.size() > 1)
            return false;
        return item.wrap || widest <= boxWidth * WidthSlack;
    };

    compute(asked);
    if (item.fit == Fit::Shrink && !fits()) {
        // Sizes go down in steps of half a point; the first that fits is
        // found by bisection (a text fits at any size below one that fits),
        // started from the ratio of the widths for a text on one line.
        const int steps = int(std::floor((asked.size - MinimumShrink + Epsilon) / 0.5));
        int computed = 0;
        auto fitsAt = [&](int step) {
            FontStyle f = asked;
            f.size = asked.size - 0.5 * step;
            compute(f);
            computed = step;
            return fits();
        };
        if (steps >= 1) {
            int lo = 1;
            int hi = steps;
            if (!item.wrap) {
                const qreal w = widest; // at the size asked
                if (w > 0) {
                    const qreal size = asked.size * boxWidth * WidthSlack / w;
                    const int guess = std::clamp(int(std::ceil((asked.size - size) / 0.5 - 1e-9)), 1, steps);
                    if (fitsAt(guess))
                        hi = guess;
                    else
                        lo = std::min(guess + 1, steps);
                }
            }
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (fitsAt(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            if (computed != lo)
                fitsAt(lo);
        }
    }
    if (item.fit == Fit::Grow && item.wrap) {
        const qreal needed = item.lines.size() * item.lineHeight;
        if (needed > boxHeight)
            item.rect.setHeight(needed);
        return;
    }
    // Keep what fits; at least one line, even in a box lower than a line.
    const int room = std::max(1, int(std::floor((boxHeight + Epsilon) / item.lineHeight)));
    if (item.lines.size() > room) {
        QString last = item.lines.at(room - 1) + u' ' + item.lines.at(room) + QStringLiteral(" …");
        item.lines = item.lines.mid(0, room);
        item.paragraphEnds = item.paragraphEnds.mid(0, room);
        item.lines.last() = elide(item.font, last, boxWidth);
        item.paragraphEnds.last() = true;
        item.lineWidths = item.lineWidths.mid(0, room);
        item.lineWidths.last() = width(item.font, item.lines.last());
    }
}
