#pragma once

#include "data/money.h"

#include <QString>
#include <QStringView>

// The amount of a receipt in words, as printed on it.

// "1250.50" (or "1250,50") -> "Um Mil e Duzentos e Cinquenta Reais e Cinquenta
// Centavos". Digits with exactly two decimals, no thousands separators, up to
// 999999999.99. Whole amounts end with the blank after "Real "/"Reais ".
// Throws DbError "Valor muito grande!" for more than twelve characters, and a
// DbError naming the text when it is not such an amount.
QString amountInWords(const QString &amount);
// The words of a stored amount (formatted with two decimals).
QString amountInWords(Money amount);

// Writes the two-digit group `g` into its tens and units slots; `p` > 0 when
// something stands before the pair in the amount ("e " then joins them).
void writeTens(QStringView g, QString &tens, QString &units, qint64 p);

inline constexpr const char *TooLargeText = "Valor muito grande!";
// False from 1 000 000 000.00 on: such an amount cannot be written in words.
bool fitsInWords(Money amount);
// Throws DbError "Valor muito grande!" unless fitsInWords(amount).
void checkFitsInWords(Money amount);
