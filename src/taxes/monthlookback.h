#pragma once

#include "data/decimal.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

class DbError;

// Whose month a receipt belongs to: the payments of one paying source to one
// beneficiary (a CPF) are summed over the month, whatever the department or
// supplier code they were issued under. The paying source is the legal
// person: the root of the department's CNPJ (its first 8 digits), so that a
// head office and its branches share one month and one INSS ceiling (Lei
// 8.212/1991 art. 15 I and art. 28 §5; Lei 7.713/1988 art. 7 §1). A
// department without CNPJ is a source of its own; a supplier without CPF a
// beneficiary of its own.
struct MonthKey
{
    QString cnpj;       // the department's CNPJ, digits, as the receipt keeps it (CnpjFonte)
    QString source;     // the paying source (payingSource()); empty: the department alone
    QString cpf;        // digits; empty: the supplier alone
    QString secretaria; // department code
    QString fornecedor; // supplier code

    // From the CNPJ and CPF as registered (masks and blanks taken out). The
    // one place that says what the key is, with payingSource(); MonthStore
    // works out the same on a server, through payingSourceSql().
    static MonthKey of(const QString &cnpj, const QString &cpf, const QString &secretaria, const QString &fornecedor);
    // The paying source a CNPJ's digits pay under: the root of a 14-digit
    // CNPJ; any other number (none, or a malformed one) stands for itself.
    static QString payingSource(const QString &cnpjDigits);
    // The same worked out by the database from a text expression holding
    // the CNPJ's digits (stored as RaizFonte on each receipt).
    static QString payingSourceSql(const QString &digitsExpression);
    // The name of the lock that serializes this month across workstations.
    QString lockName() const;
};

// What a beneficiary's receipts from one paying source add up to in a month,
// and what other payers paid the supplier and withheld of INSS.
struct MonthSums
{
    Decimal AcumBaseIR; // sum of Total × BaseIR / 100, less a rent's charges
    Decimal AcumIRRF;   // sum of Irrf
    Decimal AcumINSS;   // sum of Inss
    Decimal AcumPensao; // sum of Pensao: court-ordered alimony, out of the IRRF base
    Decimal OutrasRemuneracao; // other payers' remuneration, on which they withheld INSS
    Decimal OutrasINSS;        // what they withheld

    // What the look-back reads of a receipt: Cod, Total, BaseIR (the
    // service's when the receipt's is empty, 100 when the service is gone),
    // Irrf, Inss, Encargos, Pensao; and of another payer (Cod empty): its
    // Remuneracao and Inss in the last two.
    using Row = std::array<QVariant, 9>;
    // The sums of `count` such rows. Throws DbError naming the receipt when
    // one cannot be added (an empty or unreadable amount): no receipt may be
    // computed on a month it could not see.
    static MonthSums of(int count, const std::function<Row(int)> &row);
    // The same when the rows could not be read at all.
    [[noreturn]] static void cannotSum(const DbError &error);
    void add(const Row &row);
};

