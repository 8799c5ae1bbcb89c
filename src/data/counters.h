#pragma once

#include "data/query.h"

#include <QString>

#include <memory>

class Database;

// How a failure to take a code is reported.
enum class CodeFailure {
    Throw,  // DbError reaches the caller (registries, receipt generation)
    Ignore, // returns an empty code, no message (IRRF bracket window)
};

// One counter of tbCod ("Forn", "sec", "rec", "Serv", "tbir"; any case), its
// statements prepared once. next() reads, adds one and writes the six-digit
// code back; the caller holds the transaction (the code belongs to what it
// stores, so both commit together or not at all).
class CodeCounter
{
public:
    CodeCounter(const Database &db, const QString &counter);
    QString next();

    // The statement that takes the next code in one step on a server: the
    // counter advanced and its new code returned when it holds a code of up
    // to six digits below 999999; no row otherwise, and next() then takes it
    // (or says why it cannot). The row is locked as it is changed, as next()
    // locks it as it reads.
    QString advanceStatement() const;

private:
    QString m_column;
    Query m_read;
    Query m_write;
};

// Takes the next code of a counter in a transaction of its own (or inside the
// caller's), so two programs on one database never get the same code.
QString nextCode(const Database &db, const QString &counter, CodeFailure onFailure = CodeFailure::Throw);
