#pragma once

#include <QDate>
#include <QList>

// Days without bank business all over the country, which move a tax's due
// date and a sending deadline back to the business day before.
namespace BankCalendar {

// Easter Sunday of `year` (Gregorian computus).
QDate easter(int year);

// The national holidays of `year`, in date order: the fixed ones (1 January,
// 21 April, 1 May, 7 September, 12 October, 2 and 15 November, 20 November
// from 2024, 25 December) and the days without bank business that follow
// Easter (Carnival Monday and Tuesday, Good Friday, Corpus Christi).
QList<QDate> holidays(int year);

// Neither a weekend nor one of holidays().
bool isBusinessDay(const QDate &date);

// `date` itself when a business day, else the business day before it.
QDate businessDayOnOrBefore(QDate date);

} // namespace BankCalendar
