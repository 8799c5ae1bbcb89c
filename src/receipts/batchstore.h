#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class Database;
class QIODevice;

// Batches issued from the command line, known by a fingerprint: the SHA-256
// of the file's bytes with the department and the kind. A batch whose
// receipts were stored is known even when nothing was printed afterwards (a
// terminal closed, a kill after the commit), so running it again is caught.
namespace BatchStore {

struct Issued
{
    QDateTime when;
    QString user;
    QStringList codes;
};

QString fingerprint(const QByteArray &csv, const QString &department, const QString &kind);
// The same of a device's bytes from where it stands, read in pieces (the
// device is left at its end).
QString fingerprint(QIODevice &csv, const QString &department, const QString &kind);

// Inside the batch's transaction: waits for another program issuing the same
// batch, then says whether it was issued already.
std::optional<Issued> find(const Database &db, const QString &fingerprint);

// Records the batch's receipts in the same transaction; `previous` is the
// earlier issue of a batch run again (its line in the audit trail says so).
void record(const Database &db, const QString &fingerprint, const QString &department, const QString &kind,
            const QStringList &codes, const std::optional<Issued> &previous);

// "000101 a 000110, 000115" for a list of codes in order.
QString ranges(const QStringList &codes);

} // namespace BatchStore
