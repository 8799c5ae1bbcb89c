#include "strcon.h"

namespace StrCon {

QString PadStr(const QString &text, qint16 width, QChar fill)
{
    const int target = width < 0 ? -int(width) : int(width);
    if (text.size() >= target)
        return text;
    const QString padding(target - text.size(), fill);
    return width < 0 ? padding + text : text + padding;
}

QString KeepChars(const QString &text, const QString &set)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (set.contains(c))
            out += c;
    }
    return out;
}

QString Upper(const QString &text)
{
    return text.toUpper();
}

} // namespace StrCon

namespace StrCon {

QString CutToWidth(const QString &text, int width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype n = width;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QChar NonLatin1(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return c;
    return QChar();
}

} // namespace StrCon
