#pragma once

#include <QString>
#include <QVariant>

// Checks on texts typed or read from files.
namespace TextCheck {

// Error messages quote at most this many characters of what was read.
constexpr int QuoteLimit = 200;

// The position of the first control character of `text` (TAB included;
// line breaks too unless `lineBreaks`), or -1.
qsizetype controlCharacter(QStringView text, bool lineBreaks = false);

// How a control character is named in a message: "TAB", "quebra de linha",
// or its code ("U+0007").
QString nameOf(QChar c);

// `text` as a message quotes it: at most QuoteLimit characters, then "…".
QString quoted(QStringView text);

// Typed or pasted text in the composed form (NFC): "E" + U+0301 becomes "É",
// one character, as the columns' widths count and the printouts hold it.
QString composed(const QString &text);

// The code of `c` in WinAnsiEncoding (Windows-1252), the PDFs' encoding:
// Latin-1 and, in 0x80..0x9F, € ‚ ƒ „ … † ‡ ˆ ‰ Š ‹ Œ Ž ‘ ’ “ ” • – — ˜ ™ š ›
// œ ž Ÿ; 0 for a character the encoding lacks (control characters too).
unsigned char winAnsiCode(char16_t c);
// The first character of `text` that a printout cannot hold (outside
// WinAnsi), or a null QChar. Line breaks and TABs are left to
// controlCharacter().
QChar unprintable(const QString &text);

} // namespace TextCheck

// Throws DbError naming `field` when a text `value` holds a control
// character (line breaks allowed in a memo).
void refuseControlCharacters(const QString &field, const QVariant &value, bool memo);
