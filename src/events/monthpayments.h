#pragma once

#include "data/money.h"

#include <QDate>
#include <QList>
#include <QString>

// One stored receipt as the month's events report it. Amounts are the
// receipt's own; the percentages are the bases the receipt was issued with.
struct PaidReceipt
{
    QString code;       // tbRecibos.Cod
    QDate date;         // the payment date
    QString kind;       // ReceiptKind
    QString department; // Secretaria
    Money total;
    Money inss;
    Money iss;
    Money irrf;
    Money sestSenat;
    Money charges; // rent charges left out of the IR base
    Money net;
    double inssBasePercent = 100; // of the total
    double irBasePercent = 100;   // of the total
    // What the law let the IRRF of the receipt's date take off the month's
    // base: the beneficiary's dependants, and the simplified discount used
    // in their place when larger.
    Money dependantsDeduction;
    Money simplifiedDiscount;
};

// A month's payments by one paying source (CNPJ) to one person (CPF).
struct BeneficiaryMonth
{
    QString cnpj; // 14 digits
    QString cpf;  // 11 digits
    QString name;
    QDate birth;        // invalid when the supplier has none
    QString suppliers;  // the supplier codes, for messages ("000012, 000040")
    QList<PaidReceipt> receipts;
    QString cbo; // the supplier's occupation (CBO, 6 digits); empty: the kind's
};

// Parts of a receipt's amount by what they are a base of, in cents: the
// INSS base and the IR base come from the receipt's percentages (truncated to
// the cent, as the eSocial manual asks for the freight's base).
struct IncidenceSplit
{
    Money both;     // base of INSS and of IRRF
    Money inssOnly; // base of INSS only
    Money irOnly;   // base of IRRF only
    Money neither;  // the rest
    Money inssBase() const { return both + inssOnly; }
    Money irBase() const { return both + irOnly; }
};
IncidenceSplit splitIncidence(const PaidReceipt &receipt);

// SEST and SENAT are stored as one amount; withheld at 1.5 % and 1.0 % of
// the same base (Lei 8.706/1993 art. 7), they stand 3 : 2 within it. The two
// parts always add up to the stored amount.
struct SestSenatParts
{
    Money sest;
    Money senat;
};
SestSenatParts splitSestSenat(Money stored);

// The kind of a transport receipt: the passenger IR base is 60 % of the
// freight, the cargo one 10 % (Lei 7.713/1988 art. 9).
bool isPassengerTransport(const PaidReceipt &receipt);
