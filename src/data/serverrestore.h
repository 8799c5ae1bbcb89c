#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

// Copies of a database on a PostgreSQL server, made and put back with the
// server's own tools (pg_dump, pg_restore and psql, found in the PATH).
namespace ServerRestore {

// A dump of `db` (pg_dump's custom format) in `folder`, named
// <database>-AAAA-MM-DD-HHMMSS.dump, readable only by its owner from its
// first byte: it holds the password hashes and every CPF. Returns its path.
// Throws DbError; a failed dump leaves nothing in the folder.
QString dump(const Database &db, const QString &folder, const QDateTime &when);

struct Restored
{
    QStringList counters; // "Rec 000862": each counter as restored
};
// Gives the server database `db` the contents of `dumpPath` in one
// transaction, taken with the counters' table locked so nobody issues
// meanwhile: no code is issued twice (each counter stays past the highest
// code the replaced database had issued, its counters and batch
// fingerprints included), and the batches issued and the audit trail never
// go back (their rows the dump lacks are carried over). Any failure leaves
// the database as it was. Throws DbError.
Restored restore(const Database &db, const QString &dumpPath);

// Why the receipts' counter cannot be trusted: it stands below a receipt
// code the database holds or a batch fingerprint recorded (a restore done by
// hand with an older copy of some tables). Empty when it is sound.
QString countersBehind(const Database &db);
// Takes the receipts' counter past every code countersBehind() names, with a
// line in the audit trail. Returns the counter's code, empty when nothing
// changed. Throws DbError.
QString raiseCounters(const Database &db);

} // namespace ServerRestore
