#pragma once

#include "data/money.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;

namespace SupplierStore {

struct Registered
{
    QString code;
    QString name;
    QString dependants; // DEP as registered
};

// Other suppliers registered with the same CPF (compared by its digits),
// every one but `exceptCode`. Throws DbError.
QList<Registered> withSameCpf(const Database &db, const QString &cpf, const QString &exceptCode);

// What the window and the web form say of them: the month's taxes and the
// income statement sum both and, where another code has a different number
// of dependants than `dependants`, that each receipt takes its own code's.
QString sameCpfWarning(const QList<Registered> &others, const QString &dependants);

// What another payer paid a supplier in a month and withheld of INSS: the
// INSS ceiling is one across every payer (Lei 8.212/1991 art. 28 III, "em uma
// ou mais empresas"), so this source withholds only on what the ceiling
// leaves over the remuneration others withheld on. S-1200 reports them
// (infoMV/remunOutrEmpr).
struct OtherSource
{
    QString inscription; // the payer's CNPJ or CPF, digits
    Money remuneration;  // what it paid, on which it withheld
    Money inss;          // what it withheld
    QString category = QStringLiteral("701"); // the worker's category there (eSocial Tabela 01)
};

// The other sources of a supplier in the month of `month`, by inscription.
// Throws DbError.
QList<OtherSource> otherSources(const Database &db, const QString &supplier, QDate month);

// What is wrong with one, named as the window labels it; empty when nothing.
// A payer under the root of one of the departments is this same source.
QString otherSourceProblem(const Database &db, const OtherSource &source);

// Replaces the supplier's other sources of that month (none: clears them), in
// one transaction with its audit line; refused (DbError) when one has a
// problem or an inscription repeats.
void setOtherSources(const Database &db, const QString &supplier, QDate month, const QList<OtherSource> &sources);
// Adds one, or replaces the one of that inscription, keeping the others.
void putOtherSource(const Database &db, const QString &supplier, QDate month, const OtherSource &source);

} // namespace SupplierStore
