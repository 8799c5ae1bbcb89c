/*
 * Turns stored values into the text a layout prints. parse reads a format such as "number:2" into
 * a kind plus a decimal count or pattern, and apply then picks the conversion by that kind,
 * sharing one Brazilian Portuguese locale. Money is written by a digit loop whose prefix, suffix
 * and separators are derived once from the locale's text for one centavo. Masks go through
 * splitMask first, and applyMask then walks the mask and the value side by side.
 */
#include "fieldformat.h"
#include "data/dates.h"

#include "data/money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

// Built on the first call and shared by every format afterwards.
const QLocale &brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// An amount as the locale writes it ("R$ 1.234,56"), without going through
// its number formatter on every cell: the locale's text for one centavo gives
// what stands before and after the digits, and its separators.
QString brazilianCurrency(Money amount)
{
    struct Pattern
    {
        QString before;
        QString after;
        QString group;
        QString decimal;
    };
    // Derived once per process: if the locale wrote one centavo as "R$ 0,01", digits would be
    // "0,01", found at 3, so before is "R$ " and after is empty.
    static const Pattern pattern = [] {
        Pattern p;
        p.group = brazil().groupSeparator();
        p.decimal = brazil().decimalPoint();
        const QString cent = MoneyFormat::currency(Money::fromCents(1), brazil());
        const QString digits = u'0' + p.decimal + QStringLiteral("01");
        const qsizetype at = cent.indexOf(digits);
        if (at >= 0) {
            p.before = cent.left(at);
            p.after = cent.mid(at + digits.size());
        } else {
            // With decimal cleared, every later call takes the locale formatter path below.
            p.decimal.clear(); // unexpected: the locale writes every amount
        }
        return p;
    }();
    const qint64 cents = amount.cents();
    // The digit loop handles only non-negative amounts, so negatives go through the locale
    // formatter.
    if (cents < 0 || pattern.decimal.isEmpty())
        return MoneyFormat::currency(amount, brazil());
    // Digits are written right to left, ending at the buffer's end; p marks the first character
    // written.
    char16_t digits[32];
    char16_t *end = digits + 32;
    char16_t *p = end;
    qint64 whole = cents / 100;
    int n = 0;
    do {
        // A separator goes before every third digit from the right; it is copied backwards because
        // the buffer fills backwards. For 123456 reais, 6, 5 and 4 are written, then at n == 3 the
        // separator, then 3, 2 and 1, giving "123.456".
        if (n > 0 && n % 3 == 0) {
            for (qsizetype i = pattern.group.size() - 1; i >= 0; --i)
                *--p = pattern.group.at(i).unicode();
        }
        *--p = char16_t(u'0' + whole % 10);
        whole /= 10;
        ++n;
    } while (whole > 0);
    QString out;
    // The 2 is for the two centavo digits added after the decimal separator.
    out.reserve(pattern.before.size() + (end - p) + pattern.decimal.size() + 2 + pattern.after.size());
    out += pattern.before;
    out.append(reinterpret_cast<const QChar *>(p), end - p);
    out += pattern.decimal;
    // For 12345 cents, whole is 123 and the remainder 45 gives '4' and then '5': "123,45".
    out += QChar(u'0' + int(cents % 100 / 10));
    out += QChar(u'0' + int(cents % 10));
    out += pattern.after;
    return out;
}

// Date and date-time values are used as they are; any other type is handed to Dates::fromStored.
QDate toDate(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default:
        break;
    }
    return Dates::fromStored(value);
}

// True only when QVariant's own conversion succeeds; callers then print the value's plain text
// instead.
bool toNumber(const QVariant &value, double *out)
{
    bool ok = false;
    *out = value.toDouble(&ok);
    return ok;
}

struct MaskParts
{
    QString mask;
    QChar blank = u'_';
};

MaskParts splitMask(const QString &maskText)
{
    MaskParts parts;
    const QStringList pieces = maskText.split(u';');
    // "mask;0;_": the last two pieces are the literal flag and the blank, when
    // present; a ';' inside the mask itself is written "\;".
    if (pieces.size() >= 3 && pieces.at(pieces.size() - 2).size() == 1 && pieces.last().size() <= 1) {
        parts.mask = pieces.mid(0, pieces.size() - 2).join(u';');
        if (!pieces.last().isEmpty())
            parts.blank = pieces.last().at(0);
        else
            parts.blank = u' ';
    } else if (pieces.size() == 2 && pieces.last().size() == 1) {
        parts.mask = pieces.first();
    } else {
        parts.mask = maskText;
    }
    return parts;
}

// Characters that take one character of the value; every other mask character is a literal, apart
// from the case markers and '!'.
bool isPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c':
    case '0': case '9': case '#':
        return true;
    default:
        return false;
    }
}

bool accepts(QChar placeholder, QChar c)
{
    switch (placeholder.unicode()) {
    case 'L': case 'l':
        return c.isLetter();
    case 'A': case 'a':
        return c.isLetterOrNumber();
    case '0': case '9':
        return c.isDigit();
    case '#':
        return c.isDigit() || c == u'+' || c == u'-';
    default:
        // 'C' and 'c' take any character.
        return true;
    }
}

} // namespace

// The name is the text before the first colon, lowercased; the argument is everything after it,
// untrimmed. "Number: 3" gives Number with 3 decimals, and "number" alone gives 2. `error` must
// point to a string, since it is written on every failure.
std::optional<FieldFormat> FieldFormat::parse(const QString &text, QString *error)
{
    FieldFormat f;
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    const QString name = (colon < 0 ? trimmed : trimmed.left(colon)).trimmed().toLower();
    const QString arg = colon < 0 ? QString() : trimmed.mid(colon + 1);
    const bool hasArg = colon >= 0;

    // Without an argument the fallback is used; with one, it must be a whole number from 0 to 6,
    // so "number:7" fails.
    auto decimals = [&](int fallback) -> bool {
        if (!hasArg) {
            f.m_decimals = fallback;
            return true;
        }
        bool ok = false;
        const int d = arg.trimmed().toInt(&ok);
        if (!ok || d < 0 || d > 6) {
            *error = QStringLiteral("casas decimais inválidas em \"%1\" (use de 0 a 6)").arg(text);
            return false;
        }
        f.m_decimals = d;
        return true;
    };

    if (name.isEmpty() || name == u"text") {
        f.m_kind = Kind::Text;
    } else if (name == u"money") {
        f.m_kind = Kind::Money;
    } else if (name == u"number") {
        f.m_kind = Kind::Number;
        if (!decimals(2))
            return std::nullopt;
    } else if (name == u"percent") {
        f.m_kind = Kind::Percent;
        if (!decimals(2))
            return std::nullopt;
    } else if (name == u"date") {
        f.m_kind = Kind::Date;
        // The argument keeps its spaces; only a pattern that is all blank is rejected.
        f.m_pattern = hasArg ? arg : QStringLiteral("dd/MM/yyyy");
        if (f.m_pattern.trimmed().isEmpty()) {
            *error = QStringLiteral("formato de data vazio em \"%1\"").arg(text);
            return std::nullopt;
        }
    } else if (name == u"mask") {
        f.m_kind = Kind::Mask;
        f.m_pattern = arg;
        const MaskParts parts = splitMask(arg);
        bool any = false;
        // The mask needs at least one unescaped placeholder; a backslash makes the next character
        // a literal, so "mask:\9" alone is rejected.
        for (qsizetype i = 0; i < parts.mask.size(); ++i) {
            if (parts.mask.at(i) == u'\\') {
                ++i;
                continue;
            }
            any = any || isPlaceholder(parts.mask.at(i));
        }
        if (!any) {
            *error = QStringLiteral("máscara sem posições para caracteres em \"%1\"").arg(text);
            return std::nullopt;
        }
    } else if (name == u"upper") {
        f.m_kind = Kind::Upper;
    } else if (name == u"lower") {
        f.m_kind = Kind::Lower;
    } else {
        *error = QStringLiteral("formato desconhecido \"%1\" (use money, number, percent, date, mask, upper, "
                                "lower ou text)")
                     .arg(text);
        return std::nullopt;
    }
    return f;
}

QString FieldFormat::apply(const QVariant &value) const
{
    // Checked before the kind, so a null value prints empty in every format.
    if (value.isNull() || !value.isValid())
        return {};
    double number = 0;
    switch (m_kind) {
    case Kind::Text:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        return value.toString();
    case Kind::Money:
        if (!toNumber(value, &number))
            return value.toString();
        return brazilianCurrency(Money::fromReais(number));
    case Kind::Number:
        if (!toNumber(value, &number))
            return value.toString();
        return brazil().toString(number, 'f', m_decimals);
    case Kind::Percent:
        if (!toNumber(value, &number))
            return value.toString();
        // The value is not multiplied by 100: 12.5 prints as "12,50%".
        return brazil().toString(number, 'f', m_decimals) + u'%';
    case Kind::Date: {
        const QDate date = toDate(value);
        // The fast path needs a four-digit year so that each part fills its fixed digit count: day
        // 7 is written as '0' then '7'.
        if (date.isValid() && m_pattern == u"dd/MM/yyyy" && date.year() >= 1000 && date.year() <= 9999) {
            // The usual pattern, written without the locale's formatter.
            const int y = date.year(), m = date.month(), d = date.day();
            const QChar out[] = {QChar(u'0' + d / 10), QChar(u'0' + d % 10), u'/', QChar(u'0' + m / 10),
                                 QChar(u'0' + m % 10), u'/', QChar(u'0' + y / 1000), QChar(u'0' + y / 100 % 10),
                                 QChar(u'0' + y / 10 % 10), QChar(u'0' + y % 10)};
            return QString(out, 10);
        }
        // A value that cannot be read as a date prints as its own text.
        if (!date.isValid())
            return value.toString();
        return brazil().toString(date, m_pattern);
    }
    case Kind::Mask:
        return applyMask(m_pattern, value.toString());
    case Kind::Upper:
        return brazil().toUpper(value.toString());
    case Kind::Lower:
        return brazil().toLower(value.toString());
    }
    return value.toString();
}

// Case markers change the letters placed after them: '>' upper, '<' lower, "<>" back to unchanged;
// '!' is skipped. A placeholder left with no value characters shows the blank, and value
// characters beyond the mask are dropped.
QString FieldFormat::applyMask(const QString &maskText, const QString &value)
{
    const MaskParts parts = splitMask(maskText);
    QString out;
    qsizetype v = 0;
    enum class Case { Keep, Upper, Lower } letterCase = Case::Keep;
    for (qsizetype i = 0; i < parts.mask.size(); ++i) {
        const QChar m = parts.mask.at(i);
        // "<>" is tested first so that its '<' does not switch to lower case.
        if (m == u'>' || m == u'<') {
            if (m == u'<' && i + 1 < parts.mask.size() && parts.mask.at(i + 1) == u'>') {
                letterCase = Case::Keep;
                ++i;
            } else {
                letterCase = m == u'>' ? Case::Upper : Case::Lower;
            }
            continue;
        }
        if (m == u'!')
            continue;
        if (m == u'\\' || !isPlaceholder(m)) {
            const QChar literal = m == u'\\' && i + 1 < parts.mask.size() ? parts.mask.at(++i) : m;
            out += literal;
            // A value stored with its punctuation gives it up here.
            if (v < value.size() && value.at(v) == literal)
                ++v;
            continue;
        }
        // Skip stray characters the placeholder cannot take (a stored "." where
        // the mask expects a digit).
        while (v < value.size() && !accepts(m, value.at(v)) && !value.at(v).isLetterOrNumber())
            ++v;
        if (v < value.size()) {
            QChar c = value.at(v++);
            if (letterCase == Case::Upper)
                c = c.toUpper();
            else if (letterCase == Case::Lower)
                c = c.toLower();
            out += c;
        } else {
            out += parts.blank;
        }
    }
    return out;
}
