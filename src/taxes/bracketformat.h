#pragma once

#include <QString>
#include <QVariant>

// The texts of an IRRF bracket, shown and offered for editing alike.
namespace BracketFormat {
// "0.00%": 27.5 -> "27,50%" (the locale's decimal separator).
QString rate(const QVariant &value);
// "R$ 0.00": 1499.15 -> "R$ 1499,15".
QString amount(const QVariant &value);
// A typed or offered text back to its number: the "R$ " and "%" of the
// formats may stay in it. An empty text gives null; throws DbError for a
// text that is not a number.
QVariant read(const QString &text);
}
