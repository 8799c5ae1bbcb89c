#pragma once

#include "data/decimal.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

class DbError;

// Whose month a receipt belongs to: the payments of one paying source (a
// CNPJ) to one beneficiary (a CPF) are summed over the month, whatever the
// department or supplier code they were issued under. A department without
// CNPJ is a source of its own; a supplier without CPF a beneficiary of its own.
struct MonthKey
{
    QString cnpj;       // digits; empty: the department alone
    QString cpf;        // digits; empty: the supplier alone
    QString secretaria; // department code
    QString fornecedor; // supplier code

    // From the CNPJ and CPF as registered (masks and blanks taken out). The
    // one place that says what the key is; MonthStore works out the same
    // on a server.
    static MonthKey of(const QString &cnpj, const QString &cpf, const QString &secretaria, const QString &fornecedor);
    // The name of the lock that serializes this month across workstations.
    QString lockName() const;
};

// What a beneficiary's receipts from one paying source add up to in a month.
struct MonthSums
{
    Decimal AcumBaseIR; // sum of Total × BaseIR / 100, less a rent's charges
    Decimal AcumIRRF;   // sum of Irrf
    Decimal AcumINSS;   // sum of Inss

    // What the look-back reads of a receipt: Cod, Total, BaseIR (the
    // service's when the receipt's is empty, 100 when the service is gone),
    // Irrf, Inss, Encargos.
    using Row = std::array<QVariant, 6>;
    // The sums of `count` such rows. Throws DbError naming the receipt when
    // one cannot be added (an empty or unreadable amount): no receipt may be
    // computed on a month it could not see.
    static MonthSums of(int count, const std::function<Row(int)> &row);
    // The same when the rows could not be read at all.
    [[noreturn]] static void cannotSum(const DbError &error);
    void add(const Row &row);
};

