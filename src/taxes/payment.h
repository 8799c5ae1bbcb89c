#pragma once

#include "data/money.h"

#include <QDate>
#include <QString>

// What a service's register says of its taxes, in percent.
struct ServiceRates
{
    double inssBase = 0; // share of the amount on which INSS is levied
    double inss = 0;     // INSS rate
    double iss = 0;      // ISS rate
    double irBase = 0;   // share of the amount taxable for IRRF
};

// One payment, as the taxes withheld from it are computed: who pays, who is
// paid, for what, how much and when. What else the law deducts from a
// beneficiary's base or ceiling (what other sources withheld in the month,
// court-ordered alimony) belongs here beside the dependants.
struct Payment
{
    QString payingSource; // the department's code; its month is looked back on
    QString beneficiary;  // the supplier's code
    QString kind;         // the receipt's kind (ReceiptKind)
    Money amount;         // gross
    QDate date;           // the issue date: the rule set in force on it applies
    int dependants = 0;   // the beneficiary's
    ServiceRates rates;
    Money rentCharges; // rent: the landlord's charges, out of the IR base
    // Court-ordered alimony paid out of the payment (Lei 9.250/1995 art. 4
    // II): an amount or, when it is zero, a percentage of the gross.
    Money alimonyAmount;
    double alimonyPercent = 0;
};
