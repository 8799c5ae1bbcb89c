#include "bankcalendar.h"

#include <algorithm>

namespace BankCalendar {

QDate easter(int year)
{
    // Meeus/Jones/Butcher.
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

QList<QDate> holidays(int year)
{
    // Lei 662/1949 (as Lei 10.607/2002 left it): 1/1, 21/4, 1/5, 7/9, 15/11,
    // 25/12; Lei 6.802/1980: 12/10; Lei 9.093/1995 with the custom of the
    // country: 2/11; Lei 14.759/2023: 20/11, from 2024.
    QList<QDate> days{QDate(year, 1, 1),  QDate(year, 4, 21),  QDate(year, 5, 1),   QDate(year, 9, 7),
                      QDate(year, 10, 12), QDate(year, 11, 2), QDate(year, 11, 15), QDate(year, 12, 25)};
    if (year >= 2024)
        days << QDate(year, 11, 20);
    const QDate sunday = easter(year);
    days << sunday.addDays(-48) << sunday.addDays(-47) // Carnival
         << sunday.addDays(-2)                          // Good Friday
         << sunday.addDays(60);                         // Corpus Christi
    std::sort(days.begin(), days.end());
    return days;
}

bool isBusinessDay(const QDate &date)
{
    return date.dayOfWeek() <= 5 && !holidays(date.year()).contains(date);
}

QDate businessDayOnOrBefore(QDate date)
{
    while (!isBusinessDay(date))
        date = date.addDays(-1);
    return date;
}

} // namespace BankCalendar
