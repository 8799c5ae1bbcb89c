#pragma once

#include "dberror.h"

#include <QList>
#include <QString>

class Database;

// Moves an office from its database file to a server: every table of the
// program, row by row in the file's order, in one transaction on the target.
namespace DatabaseCopy {

struct Table
{
    QString name;
    qint64 rows = 0;
};

struct Summary
{
    QList<Table> tables;
    qint64 receiptsTotalCents = 0; // sum of tbRecibos.Total
};

// The target already holds the program's tables: nothing was copied.
class TargetNotEmpty : public DbError
{
public:
    using DbError::DbError;
};

// Copies `from` into `to`, an empty server database, then checks that every
// table has as many rows as the file and every money column the same sum in
// centavos; on any difference nothing stays in the target. Throws
// TargetNotEmpty, or DbError naming the table, row and column of a value the
// server cannot hold.
Summary run(const Database &from, const Database &to);

// The summary as the command prints it.
QString report(const Summary &summary);

} // namespace DatabaseCopy
