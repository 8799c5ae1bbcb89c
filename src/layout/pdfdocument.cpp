/*
 * Writes a PDF to a device as it goes, so pages are not kept in memory. The constructor writes the
 * header and reserves the ids of the catalog, page tree and shared resources. `addPage` is called
 * once per page: it writes that page's content stream and page object, along with any images on
 * it. `finish` is called once at the end. It draws the texts that waited for the page count, then
 * writes fonts, resources, page tree, catalog, metadata, info and the cross-reference table.
 * Object ids are handed out ahead by `reserve` and get their byte offset when `startObject` writes
 * them; one compressor and the text and stroke state are shared by every stream.
 */
#include "pdfdocument.h"

#include "layout/paginator.h"
#include "layout/textmeasure.h"

#include "version.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace {

// 72 points to the inch over 25.4 mm to the inch: 1 mm is about 2.835 points.
constexpr qreal PointsPerMm = 72.0 / 25.4;

// Two decimals are a hundredth of a point: far below what shows.
qint64 hundredths(qreal v)
{
    // Rounds to whole hundredths, so 2.5 gives 250 and -0.07 gives -7.
    return qRound64(v * 100);
}

// Fills the buffer from its end: a trailing space first, then the fraction, whole part and sign.
// 1250 gives "12.5 ", 1205 gives "12.05 ", 1200 gives "12 " and -7 gives "-0.07 ". 32 bytes hold
// the 19 digits of a qint64 with sign, point, two decimals and space.
void appendHundredths(QByteArray &out, qint64 hundredths)
{
    char buffer[32];
    char *end = buffer + sizeof(buffer);
    char *p = end;
    *--p = ' ';
    qint64 a = hundredths < 0 ? -hundredths : hundredths;
    const int frac = int(a % 100);
    // A zero fraction writes no point; a zero last decimal is dropped, so 50 hundredths end in
    // ".5".
    if (frac) {
        if (frac % 10)
            *--p = char('0' + frac % 10);
        *--p = char('0' + frac / 10);
        *--p = '.';
    }
    a /= 100;
    // A do loop, so a zero whole part still writes "0".
    do {
        *--p = char('0' + a % 10);
        a /= 10;
    } while (a);
    if (hundredths < 0)
        *--p = '-';
    out.append(p, end - p);
}

// Every number ends in a space, so an operator can follow it directly, as in "12.5 w ".
void appendNumber(QByteArray &out, qreal v)
{
    appendHundredths(out, hundredths(v));
}

// In grey mode a colour becomes its qGray value on all three channels, keeping alpha; invalid
// colours pass through unchanged.
QColor shade(const QColor &c, bool color)
{
    if (color || !c.isValid())
        return c;
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

// Writes the three channels as fractions from 0 to 1 and then the operator; alpha is not written.
// Red 255, green 128, blue 0 gives "1 0.5 0 rg", since 128/255 rounds to 50 hundredths.
void appendColor(QByteArray &out, const QColor &c, const char *op)
{
    appendNumber(out, c.redF());
    appendNumber(out, c.greenF());
    appendNumber(out, c.blueF());
    out += op;
    out += '\n';
}

constexpr const char *Creator = "Zelvarin";

QByteArray producer()
{
    return QByteArray("Zelvarin ") + ZelvarinVersion;
}

// "+hh<sep>mm'" as a PDF date ends, "+hh:mm" as XMP's does; "Z" for UTC in XMP.
QByteArray utcOffset(const QDateTime &t, const char *pdfSeparator)
{
    // An offset of -19800 seconds is 330 minutes: "-05" and "30", joined as "-05'30" for PDF (the
    // caller adds the closing quote) or "-05:30" for XMP.
    const int seconds = t.offsetFromUtc();
    // An empty separator asks for the XMP form; a PDF date writes "+00'00" even for UTC.
    const bool pdf = *pdfSeparator != 0;
    if (seconds == 0 && !pdf)
        return "Z";
    const int minutes = std::abs(seconds) / 60;
    const QByteArray hh = QByteArray::number(minutes / 60).rightJustified(2, '0');
    const QByteArray mm = QByteArray::number(minutes % 60).rightJustified(2, '0');
    return (seconds < 0 ? "-" : "+") + hh + (pdf ? pdfSeparator : ":") + mm;
}

// A hex string of UTF-16 big-endian with a byte-order mark: "Ab" gives "<FEFF00410062>". Each
// QChar is one UTF-16 unit, so a surrogate pair comes out as its two units.
QByteArray pdfString(const QString &text)
{
    QByteArray out = "<FEFF";
    for (const QChar ch : text)
        out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

} // namespace

// One compressor for every stream of the document, reset between them: its
// tables are set up once, not for each page.
struct PdfDocument::Deflater
{
    // Level 1, window bits 13 and memory level 7. A failed set-up ends the program, since no
    // stream could be written.
    Deflater()
    {
        // Fast compression: the pages' text is repetitive and shrinks well
        // anyway. A page repeats itself within a few rows: an 8 KB window
        // finds as much as the usual 32 KB, in less time.
        if (deflateInit2(&stream, 1, Z_DEFLATED, 13, 7, Z_DEFAULT_STRATEGY) != Z_OK)
            qFatal("zlib: %s", stream.msg ? stream.msg : "deflateInit");
    }
    ~Deflater() { deflateEnd(&stream); }

    // Compresses all of `data` in one Z_FINISH call. The view points into `out` and holds only
    // until the next call.
    QByteArrayView pack(QByteArrayView data)
    {
        deflateReset(&stream);
        // deflateBound is the worst case for this input, so one call always finishes; the buffer
        // only grows and is reused.
        const qsizetype room = qsizetype(deflateBound(&stream, uLong(data.size())));
        if (out.size() < room)
            out.resize(room);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            qFatal("zlib: %s", stream.msg ? stream.msg : "deflate");
        // total_out counts from the reset, so it is this stream's compressed size.
        return QByteArrayView(out.constData(), qsizetype(stream.total_out));
    }

    z_stream stream{};
    QByteArray out;
};

// The second header line holds bytes above 127, marking the file as binary. Ids 1, 2 and 3 go to
// catalog, pages and resources; `finish` writes those objects last.
PdfDocument::PdfDocument(QIODevice *device, const PageModel &setup)
    : m_device(device), m_setup(setup), m_created(QDateTime::currentDateTime()),
      m_deflater(std::make_unique<Deflater>())
{
    // PDF/A-2 is PDF 1.7 (the sRGB profile is of ICC version 4).
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    m_catalog = reserve();
    m_pages = reserve();
    m_resources = reserve();
}

PdfDocument::~PdfDocument() = default;

// Ids start at 1 and are the list's size after the append. The offset stays -1 until `startObject`
// records it.
int PdfDocument::reserve()
{
    m_offsets.append(-1);
    return int(m_offsets.size());
}

// Records where the object starts, for the cross-reference table.
void PdfDocument::startObject(int id)
{
    m_offsets[id - 1] = m_written;
    write(QByteArray::number(id) + " 0 obj\n");
}

// A short write marks the document failed; later writes are dropped and `finish` returns false.
void PdfDocument::write(QByteArrayView bytes)
{
    if (m_failed)
        return;
    if (m_device->write(bytes.data(), bytes.size()) != bytes.size())
        m_failed = true;
    m_written += bytes.size();
}

// Returns the 1-based font number used as /F<n> in content streams. The size is left out of the
// key, so "Arial" bold upright at any size is "Arialb-". Styles that locate the same source share
// one PdfFont.
int PdfDocument::fontFor(const FontStyle &style)
{
    // Texts come in runs of the same font.
    if (m_lastFont > 0 && style == m_lastStyle)
        return m_lastFont;
    m_lastStyle = style;
    // Sizes share a font; faces found for several families too.
    const QString key = style.family + (style.bold ? u'b' : u'-') + (style.italic ? u'i' : u'-');
    auto it = m_fontByStyle.find(key);
    if (it == m_fontByStyle.end()) {
        const PdfFont::Source source = PdfFont::locate(style);
        const auto known = std::find(m_fontSources.cbegin(), m_fontSources.cend(), source);
        // A known source keeps its position plus one; a new one is appended and takes the new
        // count.
        int number = int(known - m_fontSources.cbegin()) + 1;
        if (known == m_fontSources.cend()) {
            m_fonts.push_back(std::make_unique<PdfFont>(source));
            m_fontSources.push_back(source);
            number = int(m_fonts.size());
        }
        it = m_fontByStyle.insert(key, number);
    }
    m_lastFont = *it;
    return m_lastFont;
}

// Expects `startObject` to have been called. Length is the compressed size, and `extra` adds the
// caller's keys to the dictionary.
void PdfDocument::writeStream(const QByteArray &content, const QByteArray &extra)
{
    const QByteArrayView zlib = m_deflater->pack(content);
    write("<< /Length " + QByteArray::number(zlib.size()) + " /Filter /FlateDecode" + extra + " >>\nstream\n");
    write(zlib);
    write("\nendstream\nendobj\n");
}

// Converts millimetres to points, with y measured up from the page bottom. Leaves the text object
// open for the next text; the caller ends it with `closeText`. Middle alignment with a 10 mm box
// and two 4 mm lines moves the first line down by 1 mm.
void PdfDocument::appendTextItem(QByteArray &c, const PlacedItem &item)
{
    if (item.lines.isEmpty())
        return;
    const qreal height = m_setup.pageSize.height() * PointsPerMm;
    const bool color = m_setup.color;
    auto x = [](qreal mm) { return mm * PointsPerMm; };
    auto y = [&](qreal mm) { return height - mm * PointsPerMm; };
    const int font = fontFor(item.font);
    const qreal total = item.lines.size() * item.lineHeight;
    qreal top = item.rect.top();
    if (item.valign == VAlign::Middle)
        top += (item.rect.height() - total) / 2;
    else if (item.valign == VAlign::Bottom)
        top += item.rect.height() - total;
    // Texts in a row share one text object; font and colour are set when
    // they change.
    // The font and colour stay set from one text object to the next.
    if (!m_text.open) {
        c += "BT\n";
        m_text.open = true;
    }
    if (font != m_text.font || item.font.size != m_text.size) {
        c += "/F";
        c += QByteArray::number(font);
        c += ' ';
        appendNumber(c, item.font.size);
        c += "Tf ";
        m_text.font = font;
        m_text.size = item.font.size;
    }
    const QColor ink = shade(item.color, color);
    if (!m_text.colored || ink.rgba() != m_text.color) {
        appendColor(c, ink, "rg");
        m_text.color = ink.rgba();
        m_text.colored = true;
    }
    for (int i = 0; i < item.lines.size(); ++i) {
        const QString &line = item.lines.at(i);
        if (line.isEmpty())
            continue;
        // The baseline sits one ascent below the top of line i.
        const qreal baseline = top + i * item.lineHeight + item.ascent;
        const qreal width = item.lineWidths.value(i);
        qreal left = item.rect.left();
        // The space width is taken per point of font size and turned into millimetres for
        // justifySpacing. The resulting word spacing is written in points and set back to 0 after
        // the line, so it applies to that line only.
        const qreal spacing = item.justifySpacing(i, m_fonts[font - 1]->spaceWidth() * item.font.size / PointsPerMm);
        if (item.align == HAlign::Right)
            left = item.rect.right() - width;
        else if (item.align == HAlign::Center)
            left = item.rect.left() + (item.rect.width() - width) / 2;
        if (spacing != 0) {
            appendNumber(c, spacing * PointsPerMm);
            c += "Tw ";
        }
        // Placed by the whole matrix, not from the line before (Td): a sum of
        // rounded steps would move a glyph's edge by a fraction of a pixel.
        c += "1 0 0 1 ";
        appendNumber(c, x(left));
        appendNumber(c, y(baseline));
        c += "Tm";
        m_fonts[font - 1]->appendShow(c, line);
        c += spacing != 0 ? " 0 Tw\n" : "\n";
    }
}

// Clears the open flag even when nothing was open, so the next text starts a new BT.
void PdfDocument::closeText(QByteArray &c)
{
    if (m_text.open)
        c += "ET\n";
    m_text.open = false;
}

// Each page's content stream starts from the default graphics state, so the text and stroke state
// are reset. Lines, boxes and images cannot sit inside a BT/ET pair. The page-count form is called
// outside one too, so any of these ends the open text object first.
void PdfDocument::addPage(const Page &page)
{
    const qreal height = m_setup.pageSize.height() * PointsPerMm;
    const bool color = m_setup.color;
    auto x = [](qreal mm) { return mm * PointsPerMm; };
    auto y = [&](qreal mm) { return height - mm * PointsPerMm; };

    QByteArray c;
    c.reserve(32 * 1024);
    m_text = TextState{};
    m_stroke = StrokeState{};
    for (const PlacedItem &item : page.items) {
        if (item.kind != PlacedItem::Kind::Text || item.text.contains(Paginator::PageCountMark))
            closeText(c);
        switch (item.kind) {
        case PlacedItem::Kind::Line: {
            if (item.penWidth <= 0)
                break;
            // Lines set the pen only when it changes: a page's rules share
            // one. (Boxes and images keep theirs within q and Q.)
            const qreal w = item.penWidth * PointsPerMm;
            // Widths are compared in hundredths, so widths that would print the same do not set
            // the pen again.
            const qint64 width = hundredths(w);
            const Qt::PenStyle style =
                item.penStyle == Qt::DashLine || item.penStyle == Qt::DotLine || item.penStyle == Qt::DashDotLine
                ? item.penStyle
                : Qt::SolidLine;
            const QColor ink = shade(item.color, color);
            if (!m_stroke.set || width != m_stroke.width) {
                appendHundredths(c, width);
                c += "w ";
            }
            // Dash lengths scale with the width, so a new width sets the pattern again unless the
            // line is solid.
            if (!m_stroke.set || style != m_stroke.style || (width != m_stroke.width && style != Qt::SolidLine)) {
                switch (style) {
                case Qt::DashLine:
                    c += '[';
                    // At a 1 pt width the patterns are [4 2] for dashes, [1 2] for dots and [4 2 1
                    // 2] for dash-dot.
                    appendNumber(c, 4 * w);
                    appendNumber(c, 2 * w);
                    c += "] 0 d ";
                    break;
                case Qt::DotLine:
                    c += '[';
                    appendNumber(c, w);
                    appendNumber(c, 2 * w);
                    c += "] 0 d ";
                    break;
                case Qt::DashDotLine:
                    c += '[';
                    appendNumber(c, 4 * w);
                    appendNumber(c, 2 * w);
                    appendNumber(c, w);
                    appendNumber(c, 2 * w);
                    c += "] 0 d ";
                    break;
                default:
                    // A page starts solid, so the first solid line writes no pattern; a later one
                    // clears whatever pattern came before.
                    if (m_stroke.set)
                        c += "[] 0 d ";
                    break;
                }
            }
            if (!m_stroke.set || ink.rgba() != m_stroke.color)
                appendColor(c, ink, "RG");
            // Remembered for the next line, so only changes are written.
            m_stroke = {true, width, style, ink.rgba()};
            appendNumber(c, x(item.line.x1()));
            appendNumber(c, y(item.line.y1()));
            c += "m ";
            appendNumber(c, x(item.line.x2()));
            appendNumber(c, y(item.line.y2()));
            c += "l S\n";
            break;
        }
        // Fill and frame are set within q and Q, so they do not disturb the tracked stroke state.
        // The rectangle starts from its bottom edge, as PDF rectangles grow upward.
        case PlacedItem::Kind::Rect: {
            const bool fill = item.fill.isValid();
            const bool stroke = item.penWidth > 0;
            if (!fill && !stroke)
                break;
            c += "q ";
            if (fill)
                appendColor(c, shade(item.fill, color), "rg");
            if (stroke) {
                if (m_stroke.set && m_stroke.style != Qt::SolidLine)
                    c += "[] 0 d "; // a box's frame is solid, whatever line came before
                appendColor(c, shade(item.color, color), "RG");
                appendNumber(c, item.penWidth * PointsPerMm);
                c += "w ";
            }
            appendNumber(c, x(item.rect.left()));
            appendNumber(c, y(item.rect.bottom()));
            appendNumber(c, item.rect.width() * PointsPerMm);
            appendNumber(c, item.rect.height() * PointsPerMm);
            c += fill && stroke ? "re B Q\n" : fill ? "re f Q\n" : "re S Q\n";
            break;
        }
        // Grey mode converts to grey before RGB888, so all three channels carry the grey. Rows are
        // copied by width times three, leaving out scan-line padding. Each image becomes its own
        // XObject, written at once while the page's content is still being built; an image that
        // appears twice is stored twice.
        case PlacedItem::Kind::Image: {
            if (item.image.isNull())
                break;
            const QImage rgb = (color ? item.image : item.image.convertToFormat(QImage::Format_Grayscale8))
                                   .convertToFormat(QImage::Format_RGB888);
            QByteArray pixels;
            pixels.reserve(rgb.width() * rgb.height() * 3);
            for (int row = 0; row < rgb.height(); ++row)
                pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(row)), rgb.width() * 3);
            const int id = reserve();
            startObject(id);
            writeStream(pixels, " /Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width())
                                     + " /Height " + QByteArray::number(rgb.height())
                                     + " /ColorSpace /DeviceRGB /BitsPerComponent 8");
            const QByteArray name = "Im" + QByteArray::number(m_images.size() + 1);
            m_images.append({name, id});
            // Fitted and centred: a 200 by 100 pixel image in a 50 by 50 mm box is drawn 50 by 25
            // mm, 12.5 mm below the box's top.
            const QSizeF size = QSizeF(rgb.size()).scaled(item.rect.size(), Qt::KeepAspectRatio);
            QRectF placed(QPointF(0, 0), size);
            placed.moveCenter(item.rect.center());
            c += "q ";
            // The matrix stretches the unit square to the drawn size in points and moves it to the
            // lower left corner.
            appendNumber(c, placed.width() * PointsPerMm);
            c += "0 0 ";
            appendNumber(c, placed.height() * PointsPerMm);
            appendNumber(c, x(placed.left()));
            appendNumber(c, y(placed.bottom()));
            c += "cm /" + name + " Do Q\n";
            break;
        }
        case PlacedItem::Kind::Text:
            if (item.text.contains(Paginator::PageCountMark)) {
                // The page count is known at the end: the text is drawn then,
                // in a form this page calls.
                const int id = reserve();
                // The form's id is reserved now and its object written in `finish`. Its name goes
                // into the image list, so the shared resources' XObject dictionary lists it for
                // the pages.
                const QByteArray name = "Pc" + QByteArray::number(m_deferred.size() + 1);
                m_deferred.append({item, id});
                m_images.append({name, id});
                c += "/" + name + " Do\n";
                break;
            }
            appendTextItem(c, item);
            break;
        }
    }

    closeText(c);
    const int content = reserve();
    startObject(content);
    writeStream(c);
    const int id = reserve();
    startObject(id);
    QByteArray obj = "<< /Type /Page /Parent " + QByteArray::number(m_pages) + " 0 R /MediaBox [0 0 ";
    appendNumber(obj, m_setup.pageSize.width() * PointsPerMm);
    appendNumber(obj, height);
    obj += "] /Resources " + QByteArray::number(m_resources) + " 0 R /Contents " + QByteArray::number(content)
        + " 0 R >>\nendobj\n";
    write(obj);
    m_pageIds.append(id);
}

// Call once, after the last page. Deferred forms are drawn first, since `fontFor` may add fonts
// for them and the font loop must then include them. Each form replaces every mark with the count
// and lays the text out again, because its width changes. Its box is the whole page, so the item's
// page coordinates hold unchanged.
bool PdfDocument::finish(int pageCount)
{
    // The page-count forms name the fonts only: the pages' resources hold
    // the forms themselves.
    const int formResources = m_deferred.isEmpty() ? 0 : reserve();
    if (!m_deferred.isEmpty()) {
        TextMeasure measure;
        const QString count = QString::number(pageCount);
        QByteArray box = "[0 0 ";
        appendNumber(box, m_setup.pageSize.width() * PointsPerMm);
        appendNumber(box, m_setup.pageSize.height() * PointsPerMm);
        box += ']';
        for (Deferred &d : m_deferred) {
            d.item.text.replace(Paginator::PageCountMark, count);
            measure.layout(d.item);
            QByteArray c;
            m_text = TextState{};
            appendTextItem(c, d.item);
            closeText(c);
            startObject(d.object);
            writeStream(c, " /Type /XObject /Subtype /Form /BBox " + box + " /Resources "
                               + QByteArray::number(formResources) + " 0 R");
        }
        m_deferred.clear();
    }
    QByteArray fonts;
    // Each font takes three objects: its dictionary, its descriptor, and the font program as a
    // stream whose Length1 is the uncompressed size.
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        const PdfFont &font = *m_fonts[i];
        const int id = reserve();
        const int descriptor = reserve();
        const int file = reserve();
        startObject(id);
        write(font.dictionary(descriptor) + "\nendobj\n");
        startObject(descriptor);
        write(font.descriptor(file) + "\nendobj\n");
        const QByteArray program = font.program();
        startObject(file);
        writeStream(program, " /Length1 " + QByteArray::number(program.size()));
        fonts += "/F" + QByteArray::number(i + 1) + ' ' + QByteArray::number(id) + " 0 R ";
    }
    QByteArray images;
    for (const auto &image : m_images)
        images += '/' + image.first + ' ' + QByteArray::number(image.second) + " 0 R ";
    // One resource dictionary serves every page: every font, image and page-count form of the
    // document.
    startObject(m_resources);
    write("<< /ProcSet [/PDF /Text /ImageC] /Font << " + fonts + ">> /XObject << " + images + ">> >>\nendobj\n");
    if (formResources) {
        startObject(formResources);
        write("<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>\nendobj\n");
    }

    QByteArray kids;
    for (int id : m_pageIds)
        kids += QByteArray::number(id) + " 0 R ";
    // Kids lists the pages in the order `addPage` wrote them.
    startObject(m_pages);
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pageIds.size()) + " >>\nendobj\n");
    const int metadata = reserve();
    const int profile = reserve();
    // The output intent names the sRGB profile written by `writeMetadata`, together with the
    // metadata stream.
    startObject(m_catalog);
    write("<< /Type /Catalog /Pages " + QByteArray::number(m_pages) + " 0 R /Metadata " + QByteArray::number(metadata)
          + " 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)"
            " /Info (sRGB IEC61966-2.1) /DestOutputProfile "
          + QByteArray::number(profile) + " 0 R >>] >>\nendobj\n");
    writeMetadata(metadata, profile);

    // The same title, dates and producer as the XMP metadata.
    const int info = reserve();
    startObject(info);
    QByteArray infoDict = "<< ";
    if (!m_setup.title.isEmpty())
        infoDict += "/Title " + pdfString(m_setup.title) + ' ';
    const QByteArray date = "(D:" + m_created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
        + utcOffset(m_created, "'") + "')";
    infoDict += "/Creator (" + QByteArray(Creator) + ") /Producer (" + producer() + ") /CreationDate " + date
        + " /ModDate " + date + " >>\nendobj\n";
    write(infoDict);

    const qint64 xref = m_written;
    // Entry 0 heads the free list; then each id in order, with a 10-digit offset. An id reserved
    // but never started keeps -1 and is listed at 0.
    QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : m_offsets)
        table += QByteArray::number(std::max<qint64>(offset, 0)).rightJustified(10, '0') + " 00000 n \n";
    // The MD5 of title, date, size and page count serves as both halves of the file ID.
    const QByteArray id = QCryptographicHash::hash(m_setup.title.toUtf8() + date + QByteArray::number(m_written)
                                                       + QByteArray::number(m_pageIds.size()),
                                                   QCryptographicHash::Md5)
                              .toHex()
                              .toUpper();
    table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " + QByteArray::number(m_catalog)
        + " 0 R /Info " + QByteArray::number(info) + " 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    // False when any write fell short; the device then holds an incomplete file.
    return !m_failed;
}

void PdfDocument::writeMetadata(int metadata, int profile)
{
    // The XMP date has the same time as the info dictionary, with an offset such as "+02:00", or
    // "Z" at UTC.
    const QByteArray created = m_created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + utcOffset(m_created, "");
    QByteArray title;
    if (!m_setup.title.isEmpty()) {
        // The title is escaped for XML and given as the default-language entry.
        title = "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
            + m_setup.title.toHtmlEscaped().toUtf8() + "</rdf:li></rdf:Alt></dc:title>\n  </rdf:Description>\n";
    }
    // Declares part 2, conformance B, followed by the same creator, producer and dates as the info
    // dictionary.
    const QByteArray xmp = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                           "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                           "   <pdfaid:part>2</pdfaid:part>\n"
                           "   <pdfaid:conformance>B</pdfaid:conformance>\n"
                           "  </rdf:Description>\n"
        + title
        + "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
          "   <xmp:CreateDate>"
        + created + "</xmp:CreateDate>\n   <xmp:ModifyDate>" + created
        + "</xmp:ModifyDate>\n   <xmp:CreatorTool>" + Creator
        + "</xmp:CreatorTool>\n  </rdf:Description>\n"
          "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n   <pdf:Producer>"
        + producer()
        + "</pdf:Producer>\n  </rdf:Description>\n"
          " </rdf:RDF>\n"
          "</x:xmpmeta>\n"
          "<?xpacket end=\"w\"?>";
    // Archives read the metadata as it stands: not compressed.
    startObject(metadata);
    // Length is the packet's byte size, since this stream is written as it stands.
    write("<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size()) + " >>\nstream\n");
    write(xmp);
    write("\nendstream\nendobj\n");

    // The profile comes from the program's resources; without it the program stops rather than
    // write a file whose output intent has no profile.
    QFile icc(QStringLiteral(":/zelvarin/sRGB.icc"));
    if (!icc.open(QIODevice::ReadOnly))
        qFatal("the sRGB profile is missing from the program's resources");
    startObject(profile);
    // /N 3 gives the profile's three colour components, matching the RGB colours written on the
    // pages.
    writeStream(icc.readAll(), " /N 3");
}
