#pragma once

#include <QString>

class Database;

// How a failure to take a code is reported.
enum class CodeFailure {
    Throw,  // DbError reaches the caller (registries, receipt generation)
    Ignore, // returns an empty code, no message (IRRF bracket window)
};

// Takes the next code of a counter of tbCod ("Forn", "sec", "rec", "Serv",
// "tbir"; any case): reads, adds one and writes the six-digit code back in one
// transaction, so two programs on one database never get the same code.
QString PegarCodigo(const Database &db, const QString &counter, CodeFailure onFailure = CodeFailure::Throw);
