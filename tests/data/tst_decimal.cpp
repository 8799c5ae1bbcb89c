/*
 * Checks the Decimal value type with Qt Test: conversion from double, exact arithmetic with
 * rounding to cents, ordering across numbers of decimals, and refusal of results out of range. The
 * data functions fill tables whose rows QTest feeds one by one into the matching test slot through
 * QFETCH.
 */
#include "data/dberror.h"
#include "data/decimal.h"

#include <QTest>

// Registering Decimal as a metatype lets it be a table column and be read back by QFETCH.
Q_DECLARE_METATYPE(Decimal)

class TstDecimal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromDouble_data();
    void fromDouble();
    void arithmetic_data();
    void arithmetic();
    void ordersAcrossScales();
    void outOfRangeRefuses();
};

void TstDecimal::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("decimal");
    QTest::newRow("typed value as typed") << 2826.65 << "2826.65";
    QTest::newRow("fifteen digits kept") << 2826.6500000001 << "2826.6500000001";
    // The double sum is slightly above 0.3, so the expected "0.3" shows that fromDouble drops
    // digits beyond what a double really holds.
    QTest::newRow("sum noise dropped") << (0.1 + 0.2) << "0.3";
    QTest::newRow("product noise dropped") << (17622.60 * 27.5 / 100) << "4846.215";
    QTest::newRow("negative") << -10.125 << "-10.125";
    QTest::newRow("whole number without point") << 300.0 << "300";
    QTest::newRow("large whole number") << 1e15 << "1000000000000000";
    QTest::newRow("vanishing value is zero") << 1e-300 << "0";
    QTest::newRow("not a number is zero") << qQNaN() << "0";
}

void TstDecimal::fromDouble()
{
    QFETCH(double, value);
    QFETCH(QString, decimal);
    QCOMPARE(Decimal::fromDouble(value).toString(), decimal);
}

void TstDecimal::arithmetic_data()
{
    QTest::addColumn<Decimal>("result");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<qint64>("cents");
    const auto d = [](double v) { return Decimal::fromDouble(v); };
    // 202.50 times 5% is exactly 10.125, and a half cent rounds up to 1013.
    QTest::newRow("percent of an amount is exact") << Decimal::fromCents(20250) * d(5).percent() << "10.125" << qint64(1013);
    // 4711.10 × 0.60 × 0.075 = 211.9995 stays exact and only the cents round, to 21200.
    QTest::newRow("chained percentages") << Decimal::fromCents(471110) * d(60).percent() * d(7.5).percent() << "211.9995" << qint64(21200);
    QTest::newRow("sum aligns decimals") << d(0.1) + d(0.02) + d(3) << "3.12" << qint64(312);
    QTest::newRow("difference below zero") << d(279) - (d(500) + d(150)) << "-371" << qint64(-37100);
    QTest::newRow("negative half away from zero") << Decimal() - d(0.005) << "-0.005" << qint64(-1);
    // Rounding works on the exact value, so 0.4999 of a cent rounds down and is not rounded in two
    // steps.
    QTest::newRow("just below a half rounds down") << d(2826.654999) << "2826.654999" << qint64(282665);
    QTest::newRow("trailing zeros dropped") << Decimal::fromCents(150) * Decimal::fromInteger(2) << "3" << qint64(300);
}

void TstDecimal::arithmetic()
{
    QFETCH(Decimal, result);
    QFETCH(QString, exact);
    QFETCH(qint64, cents);
    QCOMPARE(result.toString(), exact);
    QCOMPARE(result.roundedCents(), cents);
}

void TstDecimal::ordersAcrossScales()
{
    // Equality compares values, so 110 cents and 1.1 match.
    QCOMPARE(Decimal::fromCents(110), Decimal::fromDouble(1.1));
    QVERIFY(Decimal::fromDouble(2826.65) < Decimal::fromDouble(2826.654));
    QVERIFY(Decimal::fromDouble(2826.654) < Decimal::fromCents(282666));
    QVERIFY(Decimal::fromDouble(-0.01) < Decimal());
}

void TstDecimal::outOfRangeRefuses()
{
    const Decimal big = Decimal::fromDouble(1e15);
    QVERIFY_THROWS_EXCEPTION(DbError, big * big * big);
    // The product 1e30 fits, but its count of cents does not fit in a qint64, so only the rounding
    // throws.
    QVERIFY_THROWS_EXCEPTION(DbError, (big * big).roundedCents());
}

QTEST_GUILESS_MAIN(TstDecimal)
#include "tst_decimal.moc"
