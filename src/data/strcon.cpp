#include "strcon.h"

namespace StrCon {

QString padded(const QString &text, qint16 width, QChar fill)
{
    const int target = width < 0 ? -int(width) : int(width);
    if (text.size() >= target)
        return text;
    const QString padding(target - text.size(), fill);
    return width < 0 ? padding + text : text + padding;
}

QString kept(const QString &text, const QString &set)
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

QString CodeRanges(const QStringList &codes)
{
    QStringList out;
    qsizetype i = 0;
    while (i < codes.size()) {
        qsizetype j = i;
        while (j + 1 < codes.size() && codes[j + 1].size() == codes[j].size()) {
            bool ok = false;
            bool okPrevious = false;
            if (codes[j + 1].toLongLong(&ok) != codes[j].toLongLong(&okPrevious) + 1 || !ok || !okPrevious)
                break;
            ++j;
        }
        out << (j > i ? QStringLiteral("%1 a %2").arg(codes[i], codes[j]) : codes[i]);
        i = j + 1;
    }
    return out.join(QStringLiteral(", "));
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


} // namespace StrCon
