#pragma once

#include "data/database.h"

#include <QString>

class QTextStream;

// Opens the database a command names and runs the structure check the program
// runs at start-up, so a command never stores into a table it would then fail
// to read. Throws DbError.
Database openForCommand(const QString &path);

// Opens the database a report reads, read-only: nothing is written, so a
// database in a read-only folder can be reported on. Throws DbError.
Database openForReading(const QString &path);

// True, after saying so on `err`, when writing `output` would overwrite the
// open database or one of its journal files.
bool isDatabaseOutput(const QString &command, const QString &output, QTextStream &err);
