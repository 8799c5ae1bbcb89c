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

struct Summary
{
    int year = 0;
    int month = 0;
    int receipts = 0;
    QList<Line> lines; // by CNPJ, then in the order of the items
    Money total() const;
};

// Each payment to a self-employed person and each rent receipt of the month:
// per CNPJ, INSS withheld (11 %), the body's own INSS (20 % of the INSS base
// of services, trips and transport, Lei 8.212/1991 art. 22 III), SEST/SENAT,
// IRRF by receipt code (0588 work without employment, 3208 rent) and ISS by
// department. Lines with nothing are left out.
Summary load(const Database &db, int year, int month);

// Day `day` of the month after (year, month), brought back to the Friday
// before when it falls on a weekend (the manuals bring a deadline without
// bank business forward; holidays are not known here).
QDate dueDate(int year, int month, int day);

// cnpj;fonte;item;codigo;secretaria;valor;vencimento, then TOTAL. Amounts
// as 1234.56, dates as dd/MM/yyyy. False with *error when the device failed.
bool writeCsv(const Summary &summary, QIODevice &out, QString *error = nullptr);

// The printed summary: the built-in layout and its one view.
Layout layout(const Summary &summary);
DataViews views(const Summary &summary);

} // namespace MonthSummary
