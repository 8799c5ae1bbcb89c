#pragma once

#include "receipts/batchstore.h"
#include "receipts/receiptgenerator.h"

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

// The fields of a receipt's output line, in the order of fieldNames().
QStringList fields(const StoredReceipt &receipt);
// "Cod", "Forn", "Total", "Inss", "Iss", "Irrf", "Liquido", "SestSenat".
QStringList fieldNames();

} // namespace BatchIssue
