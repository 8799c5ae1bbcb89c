#pragma once

#include "taxes/payment.h"
#include "taxes/taxcalculator.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Database;
class ServerPipeline;
struct ReceiptSources;
class Transaction;

// What a receipt copies from its service: the description and the IR share
// as stored.
struct ServiceRow
{
    QVariant historico;
    QVariant baseIr;
};

// One entry of the batch window's print list.
struct BatchEntry
{
    QString Doc;       // service
    QString Descricao; // supplier's name, as listed
    QString historico; // the service's description, as listed
    QString competencia;
    QString setor;
    QString programa; // payment classification of the service
    Payment payment; // what its taxes are computed from
    // The service's row of the same read as the rates in `payment`, when the
    // entry was checked with the write lock held; without it the receipt
    // reads the service itself.
    std::optional<ServiceRow> serviceRow;
};

// A receipt as it was stored.
struct StoredReceipt
{
    QString code;
    QString supplier;
    ReceiptTaxes amounts;
};

// Turns print-list entries into stored receipts: a code from the counter
// "rec", the authoriser copied from the department, the service's description,
// the taxes and the amount in words. Everything a receipt reads and writes
// happens inside one transaction that takes the write lock before the first
// read, so two programs issuing at once wait for each other, never share a
// code and always see each other's receipts in the month look-back. The
// statements are prepared once per generator and the tax tables read once per
// batch.
class ReceiptGenerator
{
public:
    explicit ReceiptGenerator(const Database &db);
    ~ReceiptGenerator();

    // One receipt in a transaction of its own (or inside the caller's); the
    // tax tables are read by the first receipt of this generator. Throws
    // DbError; nothing of it is stored then, and the code it took, if any, is
    // not reused.
    StoredReceipt store(const BatchEntry &entry);

    // Every entry in list order, in one transaction: all are stored or none.
    // Later entries see earlier ones in their month look-back. Inside a
    // transaction the caller holds, the entries join it. `progress(done,
    // total)` may return false to stop: nothing is stored then and the result
    // is empty. Throws DbError; nothing is stored then.
    QList<StoredReceipt> generate(const QList<BatchEntry> &entries,
                                  const std::function<bool(int done, int total)> &progress = {});
    // The same in the caller's transaction `tx`, committed with the last
    // receipt (on a server, in its round trip). Stopped or failed, `tx` is
    // left open for its owner to roll back.
    QList<StoredReceipt> generateAndCommit(Transaction &tx, const QList<BatchEntry> &entries,
                                           const std::function<bool(int done, int total)> &progress = {});

private:
    struct Statements;
    struct Server;
    Statements &statements();
    Server &server();
    StoredReceipt storeOne(const BatchEntry &entry, const TaxCalculator &calculator);
    StoredReceipt storeOnServer(const BatchEntry &entry, const TaxCalculator &calculator, Transaction &tx);
    QList<StoredReceipt> generateOnServer(const QList<BatchEntry> &entries,
                                          const std::function<bool(int, int)> &progress, Transaction &tx);
    int queueCodeAndMonth(ServerPipeline &pipeline, const BatchEntry &entry, const MonthKey *key = nullptr);
    StoredReceipt queueReceipt(ServerPipeline &pipeline, int advance, const BatchEntry &entry, const ReceiptSources &sources,
                               const TaxCalculator &calculator);

    const Database &m_db;
    std::unique_ptr<Statements> m_statements;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<TaxCalculator> m_calculator; // the tax tables, read once per generator
};
