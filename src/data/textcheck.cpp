#include "textcheck.h"

#include "dberror.h"

namespace TextCheck {

qsizetype controlCharacter(QStringView text, bool lineBreaks)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (lineBreaks && (c == u'\n' || c == u'\r'))
            continue;
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
            return i;
    }
    return -1;
}

QString nameOf(QChar c)
{
    if (c == u'\t')
        return QStringLiteral("TAB");
    if (c == u'\n' || c == u'\r')
        return QStringLiteral("quebra de linha");
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString quoted(QStringView text)
{
    if (text.size() <= QuoteLimit)
        return text.toString();
    qsizetype n = QuoteLimit;
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n).toString() + QStringLiteral("…");
}

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

namespace {
constexpr char16_t WinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

unsigned char winAnsiCode(char16_t c)
{
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i) {
        if (WinAnsiHigh[i] == c && c != 0)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

QChar unprintable(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || winAnsiCode(u) != 0)
            continue;
        return c;
    }
    return QChar();
}

} // namespace TextCheck

void refuseControlCharacters(const QString &field, const QVariant &value, bool memo)
{
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString();
    const qsizetype at = TextCheck::controlCharacter(text, memo);
    if (at >= 0)
        throw DbError(QStringLiteral("O campo %1 tem um caractere de controle (%2) na posição %3; apague-o e grave de "
                                     "novo.")
                          .arg(field, TextCheck::nameOf(text[at]))
                          .arg(at + 1));
}
