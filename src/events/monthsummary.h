#pragma once

#include "data/money.h"
#include "layout/dataview.h"
#include "layout/layout.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;
class QIODevice;

// "Resumo do mês": what the office withheld and owes for a month, by paying
// source (CNPJ), each with its due date, from the stored receipts.
namespace MonthSummary {

inline constexpr const char *LineView = "rvResumoMes";

struct Line
{
    QString cnpj;       // 14 digits, or "SEC" + the code of a department without CNPJ
    QString source;     // the paying source's name
    QString item;       // what the amount is
    QString code;       // receipt code of the IRRF (0588, 3208)
    QString department; // ISS only: the department's code
    Money amount;
    QDate due; // invalid: set by the municipality's own law (ISS)
};

// A sending deadline of the month's events.
struct Deadline
{
    QString what; // "Envio dos eventos ao eSocial (S-1200, S-1210)"
    QDate date;
};

struct Summary
{
    int year = 0;
    int month = 0;
    int receipts = 0;
    QList<Line> lines; // by CNPJ, then in the order of the items
    QList<Deadline> deadlines; // eSocial, then EFD-Reinf
    Money total() const;
};

// Each payment to a self-employed person and each rent receipt of the month:
// per CNPJ, INSS withheld (11 %), the body's own INSS (20 % of the INSS base
// of services, trips and transport, Lei 8.212/1991 art. 22 III), SEST/SENAT,
// IRRF by receipt code (0588 work without employment, 3208 rent) and ISS by
// department. Lines with nothing are left out.
//
// Due dates: the INSS and SEST/SENAT by day 20 of the next month (Lei
// 8.212/1991 art. 30 I b), the IRRF of both codes by the last business day
// of its second ten days, the 20th (Lei 11.196/2005 art. 70 I d); both come
// forward to the business day before when there is no bank business on the
// 20th. The events are sent by day 15 of the next month, eSocial's periodic
// ones and EFD-Reinf's alike, brought forward likewise.
Summary load(const Database &db, int year, int month);

// Day `day` of the month after (year, month), brought back to the business
// day before when it falls on a weekend or a national holiday
// (BankCalendar).
QDate dueDate(int year, int month, int day);

// cnpj;fonte;item;codigo;secretaria;valor;vencimento, then TOTAL, then one
// PRAZO line per sending deadline (item and date). Amounts as 1234.56, dates
// as dd/MM/yyyy. False with *error when the device failed.
bool writeCsv(const Summary &summary, QIODevice &out, QString *error = nullptr);

// The printed summary: the built-in layout and its one view.
Layout layout(const Summary &summary);
DataViews views(const Summary &summary);

} // namespace MonthSummary
