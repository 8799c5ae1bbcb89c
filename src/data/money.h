#pragma once

#include "decimal.h"

#include <QString>
#include <QtGlobal>

class QLocale;

// An amount in whole centavos. Stored columns stay REAL in reais; going to and
// from cents is exact for two decimals.
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // Rounds to cents, halves away from zero, on the decimal value a person
    // would write: 1.005 -> 1.01, 2826.6500000001 -> 2826.65, and a product
    // that binary arithmetic left at 4846.214999999999 -> 4846.22.
    static Money fromReais(double reais);
    // Rounds an exact amount to cents, halves away from zero.
    static Money fromDecimal(const Decimal &amount) { return Money(amount.roundedCents()); }
    // "1.234,56" (a comma makes points thousands separators), "1.500"
    // (points grouping thousands, no centavos) or "1234.56". Returns false
    // for anything else.
    static bool parse(const QString &text, Money *out);

    constexpr qint64 cents() const { return m_cents; }
    double toReais() const { return double(m_cents) / 100.0; }
    Decimal toDecimal() const { return Decimal::fromCents(m_cents); }

    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_cents + b.m_cents); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_cents - b.m_cents); }
    Money &operator+=(Money o) { m_cents += o.m_cents; return *this; }
    Money &operator-=(Money o) { m_cents -= o.m_cents; return *this; }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// The largest amount a receipt may carry: R$ 999.999.999,99, the most the
// amount in words can say. Stored values beyond it (or NaN, infinities) are
// refused wherever old or copied data comes in.
inline constexpr qint64 LargestAmountCents = 99'999'999'999;
// Whether a stored value in reais is a finite amount within that bound.
bool isHoldableAmount(double reais);

// Rounds a computed value to two decimals as fromReais does, as a double.
double roundCents(double value);

namespace MoneyFormat {
// "R$ 1.234,56"
QString currency(Money amount, const QLocale &locale);
// "1234.56" (point, two decimals): for CSV and machine-readable output.
QString plain(Money amount);
}
