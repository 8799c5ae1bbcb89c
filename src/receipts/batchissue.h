#pragma once

#include "receipts/batchstore.h"
#include "receipts/receiptstore.h"
#include "receipts/receiptgenerator.h"
#include "receipts/typedreceipt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;
class QIODevice;

// A batch CSV issued as one unit of work, the same for zelvarin-cli and the
// web program: every line checked, the batch known by its fingerprint, the
// receipts stored all or none. The stored receipts wait to be printed.
namespace BatchIssue {

// The stored kind for what was typed ("SERVIÇOS", "servicos", "aluguel"...);
// empty when it is none.
QString kindFor(const QString &typed);

struct Outcome
{
    // Empty when nothing was stored.
    QList<StoredReceipt> receipts;
    // "linha N: ..." for each line refused, or what stopped the batch.
    QStringList errors;
    // The earlier issue of this batch, when it was refused as issued already.
    std::optional<BatchStore::Issued> previous;
    // The file was not UTF-8 and was read as Windows-1252.
    bool windows1252 = false;
};

// Issues the batch on `batch` (read from its start, in pieces, so a file of
// any size is checked in flat memory) for a known `department` and a stored
// `kind`. A batch issued before is refused unless `again`. `beforeCommit`
// runs inside the transaction once the receipts are stored; a text it returns
// stops the batch with that text and nothing is stored. Throws DbError;
// nothing is stored then.
Outcome issue(const Database &db, const QString &department, const QString &kind, QIODevice &batch, bool again,
              const std::function<QString(const QList<StoredReceipt> &)> &beforeCommit = {});

// Receipts typed one by one (the batch window's print list) issued as one
// unit of work, by the same checks as a batch file: each service, with its
// supplier, read again with the write lock held, so a service changed or
// moved after the receipt was typed is issued with what it holds now, or
// refused. Kept open, it keeps its prepared statements and the receipts'
// column widths from one list to the next.
class Issuer
{
public:
    explicit Issuer(const Database &db);
    ~Issuer();

    // Issues `typed`, receipts of `kind`: every one is stored or none.
    // `errors` says why none was ("serviço 000123 não cadastrado"), in list
    // order; `progress(done, total)` may return false to stop, and nothing
    // is stored then either. Throws DbError; nothing is stored then.
    Outcome issue(const QString &kind, const QList<TypedReceipt> &typed,
                  const std::function<bool(int done, int total)> &progress = {});

private:
    const Database &m_db;
    ReceiptGenerator m_generator;
    ReceiptStore::BatchServices m_services;
};

// The fields of a receipt's output line, in the order of fieldNames().
QStringList fields(const StoredReceipt &receipt);
// "Cod", "Forn", "Total", "Inss", "Iss", "Irrf", "Liquido", "SestSenat".
QStringList fieldNames();

} // namespace BatchIssue
