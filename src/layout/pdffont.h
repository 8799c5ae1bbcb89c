#pragma once

#include "layout/layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <bitset>
#include <vector>

struct hb_face_t;
struct hb_font_t;

// One face of a PDF's text, embedded: the TrueType file that the text was
// measured with (the office fonts' metric twins, found through fontconfig as
// Qt finds them), written as a simple font in WinAnsiEncoding whose widths
// are its own glyphs' and whose file keeps only the characters the document
// shows.
class PdfFont
{
public:
    // The font file (and face in it) behind a style. Throws LayoutError when
    // there is none that can be embedded.
    struct Source
    {
        QByteArray path;
        int index = 0;
        friend bool operator==(const Source &, const Source &) = default;
    };
    static Source locate(const FontStyle &style);

    explicit PdfFont(const Source &source); // throws LayoutError
    ~PdfFont();
    PdfFont(const PdfFont &) = delete;
    PdfFont &operator=(const PdfFont &) = delete;

    // Appends a space and the operator that shows the text: its string in
    // the font's encoding with the kerning of its pairs as the text was
    // measured (Tj; a '[' in place of the space and TJ where a pair is
    // kerned), and notes the characters it uses. Characters outside WinAnsi,
    // or without a glyph in the font, show as "?"; line breaks and other
    // controls as spaces.
    void appendShow(QByteArray &out, const QString &text);
    // The space's advance in units of the font size (for justified lines).
    qreal spaceWidth() const { return m_widths[' '] / 1000.0; }

    // The objects of the font: its dictionary (which names the descriptor),
    // the descriptor (which names the file) and the subset font file.
    QByteArray dictionary(int descriptor) const;
    QByteArray descriptor(int file) const;
    QByteArray program() const; // throws LayoutError when the subset fails

private:
    QByteArray subsetName() const;
    int shapePair(unsigned first, unsigned second);

    hb_face_t *m_face = nullptr;
    hb_font_t *m_font = nullptr; // at the em's units
    int m_unitsPerEm = 1000;
    // Kerning of a pair of codes (first << 8 | second) in thousandths of the
    // size, shaped when the pair first shows; NotShaped until then.
    static constexpr qint16 NotShaped = -32768;
    std::vector<qint16> m_kerning;
    QByteArray m_postscriptName;
    std::array<char, 256> m_codes{}; // WinAnsi code -> the code written (itself, or '?' without a glyph)
    std::array<unsigned char, 256> m_latin1{}; // the code written for characters below 0x100
    std::array<qreal, 256> m_widths{}; // thousandths of the size, by code
    std::bitset<256> m_used;
    // Descriptor figures, in thousandths of the size.
    int m_bbox[4] = {0, 0, 0, 0};
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    int m_stemV = 80;
    qreal m_italicAngle = 0;
    int m_flags = 0;
};
