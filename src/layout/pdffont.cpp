/*
 * Turns a font that measuring used into a simple TrueType font for a PDF, with WinAnsi codes.
 * locate asks fontconfig for the file of the face Qt drew, and the constructor loads it with
 * HarfBuzz, maps every one of the 256 codes to a drawn glyph or to '?', and reads widths and
 * metrics scaled to 1000 units per em. appendShow turns texts into Tj or TJ operators, marks each
 * code it uses and caches each pair's kerning, shaped when first met. dictionary, descriptor and
 * program all depend on the set of used codes, so they belong after the last appendShow. Each
 * failure throws LayoutError.
 */
#include "pdffont.h"

#include "layout/layouterror.h"
#include "layout/textmeasure.h"

#include <QCryptographicHash>
#include <QFontInfo>

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <cstring>

namespace {

// WinAnsiEncoding's codes 0x80..0x9F; 0 where the code is unused.
constexpr char16_t WinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character a reader draws for a code: the encoding's glyph name looked
// up in the font's Unicode cmap (WinAnsi names 0xA0 "space" and 0xAD
// "hyphen"). 0: no character.
char32_t unicodeOf(int code)
{
    // Control codes and DEL have no character, so the constructor maps them to '?'.
    if (code < 0x20 || code == 0x7F)
        return 0;
    if (code >= 0x80 && code <= 0x9F)
        return WinAnsiHigh[code - 0x80];
    if (code == 0xA0)
        return 0x20;
    if (code == 0xAD)
        return 0x2D;
    return char32_t(code);
}

// The WinAnsi code of a character; '?' for one the encoding lacks.
unsigned char codeOf(char16_t u)
{
    // A control character becomes a space rather than '?'.
    if (u < 0x20)
        return ' '; // a line break or tab left in a text
    // Printable ASCII and the Latin-1 upper half keep their value, e.g. U+00E9 gives 0xE9; the
    // rest is searched in the 0x80..0x9F table, e.g. U+20AC gives 0x80.
    if (u < 0x7F || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (int i = 0; i < 32; ++i) {
        if (WinAnsiHigh[i] == u && u != 0)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

// Big-endian figures of a font table.
struct Table
{
    // A table the face lacks gives an empty blob, so has() fails and every read below yields 0.
    Table(hb_face_t *face, const char tag[4]) : blob(hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3])))
    {
        unsigned int length = 0;
        data = reinterpret_cast<const unsigned char *>(hb_blob_get_data(blob, &length));
        size = length;
    }
    ~Table() { hb_blob_destroy(blob); }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    bool has(unsigned at, unsigned bytes) const { return data && at + bytes <= size; }
    // Reads past the table's end give 0 rather than failing.
    int u16(unsigned at) const { return has(at, 2) ? data[at] << 8 | data[at + 1] : 0; }
    // For example, 0xFFF6 reads as -10.
    int s16(unsigned at) const { return qint16(quint16(u16(at))); }
    qint32 s32(unsigned at) const { return has(at, 4) ? qint32(quint32(u16(at)) << 16 | quint32(u16(at + 2))) : 0; }

    hb_blob_t *blob;
    const unsigned char *data = nullptr;
    unsigned size = 0;
};

LayoutError cannotEmbed(const QString &what)
{
    return LayoutError(QStringLiteral("Não foi possível incorporar a fonte %1 ao PDF.").arg(what));
}

} // namespace

PdfFont::Source PdfFont::locate(const FontStyle &style)
{
    // The family Qt settled on (Arial -> Liberation Sans), asked of
    // fontconfig with the weight and slant it drew.
    const QFontInfo info(TextMeasure::font(style));
    const QByteArray family = info.family().toUtf8();
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, info.bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, info.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig's substitution steps must run before FcFontMatch for defaults and aliases to
    // apply.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    Source source;
    FcChar8 *file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        source.path = reinterpret_cast<const char *>(file);
        // The index picks the face inside a font collection file.
        FcPatternGetInteger(match, FC_INDEX, 0, &source.index);
    }
    if (match)
        FcPatternDestroy(match);
    if (source.path.isEmpty())
        throw cannotEmbed(u'"' + style.family + u'"');
    return source;
}

PdfFont::PdfFont(const Source &source)
{
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(source.path.constData());
    if (!blob)
        throw cannotEmbed(QString::fromUtf8(source.path));
    // The face keeps its own reference to the blob, so the local one is released at once.
    m_face = hb_face_create(blob, unsigned(source.index));
    hb_blob_destroy(blob);
    {
        // A simple TrueType font: outlines in 'glyf'.
        const Table glyf(m_face, "glyf");
        // Fonts with CFF outlines have no 'glyf' table and are refused.
        if (!glyf.data || glyf.size == 0) {
            hb_face_destroy(m_face);
            throw cannotEmbed(QString::fromUtf8(source.path) + QStringLiteral(" (sem contornos TrueType)"));
        }
    }

    char name[128];
    unsigned int length = sizeof(name);
    // length goes in as the buffer's size and comes back as the count of bytes written.
    hb_ot_name_get_utf8(m_face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    for (const char c : QByteArrayView(name, qsizetype(length))) {
        // A PDF name: printable, without delimiters.
        if (c > ' ' && c <= '~' && !QByteArrayView("()<>[]{}/%#").contains(c))
            m_postscriptName += c;
    }
    if (m_postscriptName.isEmpty())
        m_postscriptName = "Font";

    const Table head(m_face, "head");
    // unitsPerEm sits at offset 18 of 'head'; 0 or a missing table falls back to 1000.
    const int unitsPerEm = head.u16(18) > 0 ? head.u16(18) : 1000;
    // For example, with 2048 units per em, 1536 scales to 750.
    const auto scaled = [&](int v) { return int(std::lround(v * 1000.0 / unitsPerEm)); };
    // xMin, yMin, xMax and yMax lie at offsets 36 to 42 of 'head'.
    for (int i = 0; i < 4; ++i)
        m_bbox[i] = scaled(head.s16(36 + 2 * i));

    m_unitsPerEm = unitsPerEm;
    m_font = hb_font_create(m_face);
    hb_font_t *font = m_font;
    // With the scale equal to units per em, advances come back in font units.
    hb_font_set_scale(font, unitsPerEm, unitsPerEm);
    for (int code = 0; code < 256; ++code) {
        const char32_t u = unicodeOf(code);
        hb_codepoint_t glyph = 0;
        const bool drawn = u != 0 && hb_font_get_nominal_glyph(font, u, &glyph) && glyph != 0;
        m_codes[code] = char(drawn ? code : '?');
        if (drawn)
            m_widths[code] = std::round(hb_font_get_glyph_h_advance(font, glyph) * 100000.0 / unitsPerEm) / 100;
    }
    // Caches each Latin-1 character's final code: U+00E9 becomes 0xE9 when drawn, else '?'.
    for (int u = 0; u < 0x100; ++u)
        m_latin1[u] = static_cast<unsigned char>(m_codes[codeOf(char16_t(u))]);
    // Pairs are shaped lazily; NotShaped marks the ones not yet asked.
    m_kerning.assign(256 * 256, NotShaped);
    // Undrawn codes fall back to '?', so '?' itself must be drawn. The resources are freed here
    // because a throwing constructor never runs the destructor.
    if (m_codes['?'] != '?') {
        hb_font_destroy(m_font);
        hb_face_destroy(m_face);
        throw cannotEmbed(QString::fromUtf8(m_postscriptName) + QStringLiteral(" (sem o caractere \"?\")"));
    }

    const Table os2(m_face, "OS/2");
    const Table hhea(m_face, "hhea");
    const Table post(m_face, "post");
    // OS/2's typographic ascender and descender, else hhea's.
    m_ascent = scaled(os2.has(68, 4) ? os2.s16(68) : hhea.s16(4));
    m_descent = scaled(os2.has(70, 2) ? os2.s16(70) : hhea.s16(6));
    // The cap height exists only from OS/2 version 2 on; earlier fonts use the ascent.
    m_capHeight = os2.u16(0) >= 2 && os2.has(88, 2) ? scaled(os2.s16(88)) : m_ascent;
    // The usual guess from the weight class: 88 for a regular face, 166 for
    // a bold one.
    const int weight = os2.has(4, 2) ? os2.u16(4) : 400;
    m_stemV = 50 + int(std::lround(weight * weight / (65.0 * 65.0)));
    // A 16.16 fixed-point angle: 0xFFF40000 gives -12 degrees.
    m_italicAngle = post.s32(4) / 65536.0;
    const bool fixedPitch = post.has(12, 4) && post.s32(12) != 0;
    // Flag bits: 1 fixed pitch, 32 nonsymbolic, 64 italic.
    m_flags = 32 /* nonsymbolic */ | (fixedPitch ? 1 : 0) | (m_italicAngle != 0 ? 64 : 0);
}

PdfFont::~PdfFont()
{
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

int PdfFont::shapePair(unsigned first, unsigned second)
{
    // A reference into the cache, so the result is stored for later pairs.
    qint16 &known = m_kerning[first << 8 | second];
    // The pair shaped as the measuring did (kerning on): what its advances
    // add beyond the glyphs' own widths.
    hb_buffer_t *buffer = hb_buffer_create();
    // A code without a character becomes 0 and the pair keeps no kerning.
    const uint32_t pair[] = {uint32_t(unicodeOf(int(first))), uint32_t(unicodeOf(int(second)))};
    hb_buffer_add_utf32(buffer, pair, 2, 0, 2);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_shape(m_font, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    qreal kern = 0;
    // A ligature gives a single glyph: then the pair counts as unkerned.
    if (count == 2 && pair[0] && pair[1]) {
        // For example, advances summing to 1100 thousandths against widths 667 and 500 give a kern
        // of -67.
        const qreal advances = (positions[0].x_advance + positions[1].x_advance) * 1000.0 / m_unitsPerEm;
        kern = advances - m_widths[first] - m_widths[second];
    }
    hb_buffer_destroy(buffer);
    // Less than half a thousandth counts as none.
    known = qint16(std::lround(std::abs(kern) < 0.5 ? 0 : kern));
    return known;
}

void PdfFont::appendShow(QByteArray &out, const QString &text)
{
    // Two bytes a character at most, a kerned pair a number more: written
    // in one go. The first byte is '[' when a pair is kerned, else a space.
    const qsizetype at = out.size();
    // Per character: two bytes, plus at most ')', '-', five digits and '(' for a kern, 10 in all;
    // the 8 covers the first byte, the parentheses and "] TJ".
    out.resize(at + 10 * text.size() + 8);
    char *const start = out.data() + at;
    char *p = start + 1;
    *p++ = '(';
    bool kerned = false;
    unsigned previous = 0;
    const qint16 *kerning = m_kerning.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // For example, U+2014 goes through codeOf to 0x97, then m_codes gives 0x97 or '?'.
        const unsigned c = u < 0x100 ? m_latin1[u] : static_cast<unsigned char>(m_codes[codeOf(u)]);
        // Only marked codes get widths and glyphs in the subset.
        m_used.set(c);
        if (i > 0) {
            int kern = kerning[previous << 8 | c];
            if (kern == NotShaped)
                kern = shapePair(previous, c);
            if (kern != 0) {
                // TJ moves the next glyph left by a positive number.
                kerned = true;
                *p++ = ')';
                // A tighter pair (negative kern) is written positive: a kern of -74 writes ")74(".
                if (kern > 0)
                    *p++ = '-';
                char digits[8];
                int n = 0;
                // Digits come out lowest first and are written in reverse; a kern here is never 0,
                // so at least one digit is written.
                for (unsigned v = unsigned(std::abs(kern)); v; v /= 10)
                    digits[n++] = char('0' + v % 10);
                while (n)
                    *p++ = digits[--n];
                *p++ = '(';
            }
        }
        // Parentheses and backslash must be escaped inside a PDF string.
        if (c == '(' || c == ')' || c == '\\')
            *p++ = '\\';
        *p++ = char(c);
        previous = c;
    }
    *p++ = ')';
    // For example, "Hi" unkerned becomes " (Hi) Tj".
    if (kerned) {
        *start = '[';
        std::memcpy(p, "] TJ", 4);
        p += 4;
    } else {
        *start = ' ';
        std::memcpy(p, " Tj", 3);
        p += 3;
    }
    // Drops the unused rest of the buffer reserved above.
    out.truncate(p - out.constData());
}

// dictionary and descriptor both call this, so they name the same subset as long as no text is
// shown between them.
QByteArray PdfFont::subsetName() const
{
    // Six capitals that change with the characters kept.
    const std::string bits = m_used.to_string();
    const QByteArray hash =
        QCryptographicHash::hash(m_postscriptName + QByteArray::fromStdString(bits), QCryptographicHash::Md5);
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + static_cast<unsigned char>(hash.at(i)) % 26);
    return tag + '+' + m_postscriptName;
}

QByteArray PdfFont::dictionary(int descriptor) const
{
    int first = 0;
    // With no code used, first stops at 255 and /Widths holds one 0.
    while (first < 255 && !m_used.test(first))
        ++first;
    int last = 255;
    while (last > first && !m_used.test(last))
        --last;
    QByteArray widths;
    for (int code = first; code <= last; ++code) {
        // Unused codes inside the range get width 0; a line break follows every sixteenth code.
        widths += QByteArray::number(m_used.test(code) ? m_widths[code] : 0, 'g', 7);
        widths += code % 16 == 15 ? '\n' : ' ';
    }
    return "<< /Type /Font /Subtype /TrueType /BaseFont /" + subsetName() + " /FirstChar " + QByteArray::number(first)
        + " /LastChar " + QByteArray::number(last) + " /Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor "
        + QByteArray::number(descriptor) + " 0 R >>";
}

QByteArray PdfFont::descriptor(int file) const
{
    QByteArray bbox;
    for (const int v : m_bbox)
        bbox += QByteArray::number(v) + ' ';
    return "<< /Type /FontDescriptor /FontName /" + subsetName() + " /Flags " + QByteArray::number(m_flags)
        + " /FontBBox [" + bbox.trimmed() + "] /ItalicAngle " + QByteArray::number(m_italicAngle, 'g', 6) + " /Ascent "
        + QByteArray::number(m_ascent) + " /Descent " + QByteArray::number(m_descent) + " /CapHeight "
        + QByteArray::number(m_capHeight) + " /StemV " + QByteArray::number(m_stemV) + " /FontFile2 "
        + QByteArray::number(file) + " 0 R >>";
}

QByteArray PdfFont::program() const
{
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        throw cannotEmbed(QString::fromUtf8(m_postscriptName));
    hb_set_t *unicodes = hb_subset_input_unicode_set(input);
    // Each used code puts its character back into the subset, so the kept glyphs match the codes
    // written.
    for (int code = 0; code < 256; ++code) {
        if (!m_used.test(code))
            continue;
        hb_set_add(unicodes, unicodeOf(code));
        // Some readers take WinAnsi's 0xA0 and 0xAD for the no-break space
        // and the soft hyphen: their glyphs stay too.
        if (code == 0xA0 || code == 0xAD)
            hb_set_add(unicodes, char32_t(code));
    }
    // A PDF reader places the glyphs itself: the shaping tables stay out.
    hb_set_t *dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "kern", "DSIG", "JSTF", "morx", "BASE"})
        hb_set_add(dropped, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    hb_face_t *subset = hb_subset_or_fail(m_face, input);
    // The input is freed whether the subset succeeded or not.
    hb_subset_input_destroy(input);
    if (!subset)
        throw cannotEmbed(QString::fromUtf8(m_postscriptName));
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned int length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    // The bytes are copied, since the blob and subset face are released next.
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (bytes.isEmpty())
        throw cannotEmbed(QString::fromUtf8(m_postscriptName));
    return bytes;
}
