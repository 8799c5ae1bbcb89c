#pragma once

#include "monthlookback.h"

#include "data/query.h"

#include <QDate>
#include <QString>

#include <memory>

class Database;
class Dialect;

// A month's receipts as the look-back reads them, its statements prepared
// once, for a batch of receipts.
class MonthStore
{
public:
    explicit MonthStore(const Database &db);
    // Sums every stored receipt of the key's month that holds `data`, of any
    // kind, printed or not. A receipt whose BaseIR is empty counts with its
    // service's (100 when the service is gone). Throws DbError naming the
    // receipt when one cannot be added (an empty or unreadable amount), or
    // when the receipts cannot be read: no receipt may be computed on a month
    // it could not see.
    MonthSums sums(const MonthKey &key, QDate data);

    // The key of a supplier paid by a department, as they are registered now.
    static MonthKey keyOf(const Database &db, const QString &secretaria, const QString &fornecedor);

    // The statement, parameters :CN (the paying source), :CP, :DI, :DF, the
    // supplier and the month's first day again for its other payers (:FO2,
    // :DI2) (and :CN2, :SE for the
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
    static QString serverLockStatement(const Dialect &dialect);
    static QString serverStatement(const Dialect &dialect);

    // Receipts stored before the paying source was kept on them (or copied in
    // by an import) get it from the CNPJ they were issued under (CnpjFonte).
    // Returns how many had a CNPJ (those without one stay sources of their own).
    static int fillPayingSources(const Database &db);
    // Whether a receipt waits for fillPayingSources(). Only reads.
    static bool lacksPayingSources(const Database &db);

private:
    const Database &m_db;
    Query m_byCpf;
    std::unique_ptr<Query> m_bySupplier; // prepared when first needed
};
