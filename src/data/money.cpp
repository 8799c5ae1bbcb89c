#include "money.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>

Money Money::fromReais(double reais)
{
    // Stored amounts lie on a centavo (to far less than a millionth of one):
    // that centavo is what the exact decimal rounding gives, found without it.
    const double scaled = reais * 100;
    if (std::fabs(scaled) < 1e13) {
        const double nearest = std::round(scaled);
        if (std::fabs(scaled - nearest) < 1e-6)
            return fromCents(qint64(nearest));
    }
    return fromDecimal(Decimal::fromDouble(reais));
}

double roundCents(double value)
{
    return Money::fromReais(value).toReais();
}

bool Money::parse(const QString &input, Money *out)
{
    QString text = input.trimmed();
    if (text.startsWith(QStringLiteral("R$")))
        text = text.mid(2).trimmed();
    text.remove(QChar(0xA0)); // the currency format's own blank, pasted back
    // "10," (a comma typed and no centavos after it) is ten reais.
    static const QRegularExpression comma(QStringLiteral(R"(^(-?)(\d{1,3}(?:\.\d{3})*|\d+)(?:,(\d{0,2}))?$)"));
    static const QRegularExpression point(QStringLiteral(R"(^(-?)(\d+)(?:\.(\d{1,2}))?$)"));
    // "1.500" is fifteen hundred, as written in Brazil: points grouping
    // thousands, no centavos.
    static const QRegularExpression thousands(QStringLiteral(R"(^(-?)(\d{1,3}(?:\.\d{3})+)()$)"));
    QRegularExpressionMatch m = text.contains(u',') ? comma.match(text) : thousands.match(text);
    if (!text.contains(u',') && !m.hasMatch())
        m = point.match(text);
    if (!m.hasMatch())
        return false;
    QString whole = m.captured(2);
    whole.remove(u'.');
    if (whole.size() > 15)
        return false;
    const QString frac = (m.captured(3) + QStringLiteral("00")).left(2);
    qint64 cents = whole.toLongLong() * 100 + frac.toInt();
    if (!m.captured(1).isEmpty())
        cents = -cents;
    *out = Money(cents);
    return true;
}

bool isHoldableAmount(double reais)
{
    return std::isfinite(reais) && std::abs(reais) < (double(LargestAmountCents) + 0.5) / 100.0;
}

namespace MoneyFormat {

QString currency(Money amount, const QLocale &locale)
{
    return locale.toCurrencyString(amount.toReais(), QStringLiteral("R$"), 2);
}

QString plain(Money amount)
{
    const qint64 c = amount.cents();
    const qint64 a = c < 0 ? -c : c;
    QString out = c < 0 ? QStringLiteral("-") : QString();
    out += QString::number(a / 100);
    out += u'.';
    out += QChar(u'0' + int(a % 100 / 10));
    out += QChar(u'0' + int(a % 10));
    return out;
}

} // namespace MoneyFormat
