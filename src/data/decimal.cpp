#include "decimal.h"

#include "dberror.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using Int = __int128;

[[noreturn]] void outOfRange()
{
    throw DbError(QStringLiteral("Valor fora do alcance do cálculo"));
}

Int mul(Int a, Int b)
{
    Int r;
    if (__builtin_mul_overflow(a, b, &r))
        outOfRange();
    return r;
}

Int add(Int a, Int b)
{
    Int r;
    if (__builtin_add_overflow(a, b, &r))
        outOfRange();
    return r;
}

Int pow10(int n)
{
    Int r = 1;
    for (int i = 0; i < n; ++i)
        r = mul(r, 10);
    return r;
}

// Divides by 10^n, halves away from zero.
Int divRounded(Int m, int n)
{
    if (n <= 0)
        return mul(m, pow10(-n));
    if (n > 38)
        return 0;
    const Int d = pow10(n);
    Int q = m / d;
    const Int r = m % d;
    const Int absR = r < 0 ? -r : r;
    if (absR >= d - absR) // |r| >= d / 2 without losing the odd half
        q += m < 0 ? -1 : 1;
    return q;
}

} // namespace

Decimal::Decimal(Int mantissa, int scale) : m_mantissa(mantissa), m_scale(scale)
{
    if (m_scale < 0) {
        m_mantissa = mul(m_mantissa, pow10(-m_scale));
        m_scale = 0;
    }
    if (m_mantissa == 0)
        m_scale = 0;
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
}

Decimal Decimal::fromInteger(qint64 value)
{
    return Decimal(value, 0);
}

Decimal Decimal::fromCents(qint64 cents)
{
    return Decimal(cents, 2);
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value) || value == 0)
        return {};
    // d.dddddddddddddde±x: fifteen significant digits, correctly rounded.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    Int mantissa = 0;
    for (size_t i = 0; i < e; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            mantissa = mantissa * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        mantissa = -mantissa;
    const int exponent = std::atoi(text.c_str() + e + 1);
    // Below 10^-18 is noise for any amount or rate of this system.
    constexpr int MaxScale = 18;
    int scale = 14 - exponent;
    if (scale > MaxScale) {
        mantissa = divRounded(mantissa, scale - MaxScale);
        scale = MaxScale;
    }
    return Decimal(mantissa, scale);
}

Decimal::Int Decimal::alignedMantissa(const Decimal &d, int scale)
{
    return mul(d.m_mantissa, pow10(scale - d.m_scale));
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    return Decimal(add(Decimal::alignedMantissa(a, scale), Decimal::alignedMantissa(b, scale)), scale);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return a + -b;
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    return Decimal(mul(a.m_mantissa, b.m_mantissa), a.m_scale + b.m_scale);
}

Decimal Decimal::operator-() const
{
    return Decimal(mul(m_mantissa, -1), m_scale);
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    const Decimal::Int x = Decimal::alignedMantissa(a, scale);
    const Decimal::Int y = Decimal::alignedMantissa(b, scale);
    return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

Decimal Decimal::percent() const
{
    return Decimal(m_mantissa, m_scale + 2);
}

qint64 Decimal::roundedCents() const
{
    const Int cents = divRounded(m_mantissa, m_scale - 2);
    if (cents > std::numeric_limits<qint64>::max() || cents < std::numeric_limits<qint64>::min())
        outOfRange();
    return qint64(cents);
}

QString Decimal::toString() const
{
    Int m = m_mantissa < 0 ? -m_mantissa : m_mantissa;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    if (m_scale > 0) {
        if (int(digits.size()) <= m_scale)
            digits.insert(0, size_t(m_scale - int(digits.size()) + 1), '0');
        digits.insert(digits.size() - size_t(m_scale), 1, '.');
    }
    if (m_mantissa < 0)
        digits.insert(0, 1, '-');
    return QString::fromLatin1(digits);
}

double Decimal::toDouble() const
{
    const QByteArray text = toString().toLatin1();
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}
