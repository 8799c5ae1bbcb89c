#pragma once

#include <QString>

#include <compare>

// An exact decimal number, mantissa × 10^-scale. Sums, differences and
// products are exact, so an amount computed with it is the one a person gets
// by hand; roundedCents() is the only place where anything is rounded.
// A result beyond 38 digits throws DbError (no amount of this system gets near).
class Decimal
{
public:
    constexpr Decimal() = default;
    static Decimal fromInteger(qint64 value);
    static Decimal fromCents(qint64 cents);
    // The decimal a double stands for, read at 15 significant digits: every
    // decimal of up to 15 digits survives a trip through a double, and the
    // noise of binary arithmetic lies beyond them (0.1 + 0.2 reads 0.3,
    // 17622.6 * 27.5 / 100 reads 4846.215). Not a number reads 0.
    static Decimal fromDouble(double value);

    // This value divided by 100 (a percentage as a fraction).
    Decimal percent() const;
    // Whole centavos, halves away from zero.
    qint64 roundedCents() const;
    double toDouble() const;
    QString toString() const; // "-1234.125", no exponent
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }

    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    Decimal operator-() const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    // Values are kept without trailing zeros, so equal numbers are equal members.
    friend bool operator==(const Decimal &a, const Decimal &b) = default;
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

private:
    using Int = __int128;
    Decimal(Int mantissa, int scale);
    static Int alignedMantissa(const Decimal &d, int scale);

    Int m_mantissa = 0;
    int m_scale = 0; // >= 0
};
