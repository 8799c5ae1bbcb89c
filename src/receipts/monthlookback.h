#pragma once

#include "data/decimal.h"
#include "data/query.h"

#include <QDate>
#include <QVariant>

#include <array>
#include <functional>
#include <QString>

#include <memory>

class Database;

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

    // From the CNPJ and CPF as registered (masks and blanks taken out).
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
};

// The look-back statement prepared once, for a batch of receipts.
class MonthLookBack
{
public:
    explicit MonthLookBack(const Database &db);
    // Sums every stored receipt of the key's month that holds `data`, of any
    // kind, printed or not. A receipt whose BaseIR is empty counts with its
    // service's (100 when the service is gone). Throws DbError naming the
    // receipt when one cannot be added (an empty or unreadable amount), or
    // when the receipts cannot be read: no receipt may be computed on a month
    // it could not see.
    MonthSums sums(const MonthKey &key, QDate data);

    // The statement, parameters :CN, :CP, :DI, :DF (and :CN2, :SE for the
    // department alone, :FO for the supplier alone). A beneficiary with a CPF
    // is sought by paying source and CPF; one without by the supplier's code,
    // so that the month's other CPF-less receipts are never read.
    enum class Seek { ByCpf, BySupplier };
    static QString statement(Seek seek = Seek::ByCpf);

    // On a server, the same look-back and the month's lock with the key
    // worked out by the server from the department's and the supplier's
    // codes (:SE, :FO) as MonthKey::of works it out from their rows, so
    // that they need not be read first. The lock (no rows) must run before
    // the look-back, as a statement of its own: the look-back then reads
    // what the lock's holder stored. Parameters :SE, :FO (and :DI, :DF).
    static QString serverLockStatement();
    static QString serverStatement();

    // The sums of `count` rows of the look-back (Cod, Total, BaseIR, Irrf,
    // Inss, Encargos) read by the server's statement; throws as sums() does.
    using Row = std::array<QVariant, 6>;
    static MonthSums sum(int count, const std::function<Row(int)> &row);

private:
    const Database &m_db;
    Query m_byCpf;
    std::unique_ptr<Query> m_bySupplier; // prepared when first needed
};

// The key of a supplier paid by a department, as they are registered now.
MonthKey monthKeyOf(const Database &db, const QString &secretaria, const QString &fornecedor);
