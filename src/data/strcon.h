#pragma once

#include <QString>
#include <QStringList>

// Text helpers shared by every window.
namespace StrCon {
// width < 0: fill on the left up to -width; width >= 0: fill on the right.
// A text already as long is returned unchanged, never cut.
QString padded(const QString &text, qint16 width, QChar fill);
// The characters of `text` that are in `set`, in their order.
QString kept(const QString &text, const QString &set);
// Upper case, accented letters included (ç -> Ç).
QString Upper(const QString &text);

// `text` cut to `width` characters (none when width <= 0), never splitting a
// character that takes two UTF-16 units.
QString CutToWidth(const QString &text, int width);

// "000101 a 000110, 000115": codes in order, each run of consecutive ones
// as its first and last.
QString CodeRanges(const QStringList &codes);

inline const QString Digits = QStringLiteral("0123456789");
// A typed code as it is looked up: "7" -> "000007".
inline QString PadCode(const QString &code) { return padded(code.trimmed(), -6, u'0'); }
}
