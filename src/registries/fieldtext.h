#pragma once

#include <QString>
#include <QVariant>

// Texts of the number, money and date fields of the data-entry windows, in
// the regional settings (the default QLocale).
namespace FieldText {
// "27,5" or "27.5"; false for anything else (empty included).
bool parseNumber(const QString &text, double *out);
// A number as offered for editing: "27,5", "11", no thousands separator.
QString number(double value);
// "0.00%": "27,50%".
QString percent(double value);
// Two decimals, no thousands separator: "932,31".
QString amount(double value);
// Currency: "R$ 1.234,56".
QString currency(double value);
// "dd/MM/yyyy"; empty for a null or invalid date.
QString date(const QVariant &value);

// Conversions of a typed text into a stored value; an empty text gives null.
// Each throws DbError naming the text when it is refused.
QVariant readNumber(const QString &text);
QVariant readMoney(const QString &text); // rounded to cents
// Phone numbers are stored as digits: 10 (landline) or 11 (mobile) with the
// area code, shown "(11) 3456-7890" / "(11) 93456-7890".
QString phone(const QString &digits);
QVariant readPhone(const QString &text); // throws for another count of digits
QVariant readDate(const QString &text);  // "dd/MM/yyyy"; blanks only gives null
QVariant readText(const QString &text);
}
