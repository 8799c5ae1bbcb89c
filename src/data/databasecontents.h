#pragma once

#include <QList>
#include <QStringList>

class Database;

// Rows a module above the data layer keeps in every database: a new database
// is given them when it is made, and the structure check brings an older one
// to them. The law's tax rule sets are such rows: the taxes module registers
// them (taxes/lawcontents.cpp, linked into every program that links the
// module), so that the data layer makes and upgrades databases without
// linking the module that knows the law. A program that does not link it
// makes databases without them.
namespace DatabaseContents {

struct Part
{
    // Inside the transaction that makes a new database, after its tables and
    // the data layer's own rows.
    void (*seed)(const Database &db) = nullptr;
    // Whether upgrade() has anything to do; only reads, so that a current
    // database is opened without taking the write lock.
    bool (*outdated)(const Database &db) = nullptr;
    // Inside the structure check's transaction, after the data layer's own
    // repairs; what it did, for the user (nothing when there was nothing to do).
    QStringList (*upgrade)(const Database &db) = nullptr;
};

// Registers a part, from a static initialiser; a part registered again is
// kept once. Returns true.
bool add(const Part &part);

const QList<Part> &parts();

} // namespace DatabaseContents
