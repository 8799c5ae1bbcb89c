#pragma once

#include "taxrules.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

class Database;

// The rule sets as stored: tbVigencias (one row per set, keyed by its date
// Desde) and the brackets of tbIR (column Vigencia). Every function throws
// DbError.
namespace TaxRuleStore {

TaxRuleSets load(const Database &db);

// What load() reads: the brackets (tbIR) and the sets (tbVigencias), and the
// rule sets made of their rows, for a caller that reads them along with other
// statements. `value(row, column)` gives a row's columns in the statement's
// order.
QString bracketsStatement();
QString setsStatement();
using RowValue = std::function<QVariant(int row, int column)>;
TaxRuleSets fromRows(int bracketRows, const RowValue &bracket, int setRows, const RowValue &set);

// Stores a set and its brackets (codes from the "tbir" counter), in one
// transaction (or inside the caller's).
void insert(const Database &db, const TaxRuleSet &set);

// The law's sets, for a new database.
void insertLaw(const Database &db);

// A new set from `since`, a copy of the latest one. Refused (DbError with the
// reason) when `since` is not after the latest set's date.
void addCopyOfLatest(const Database &db, QDate since);

// Whether stored receipts are dated within the set that begins on `since`
// (up to the next set's date): those were computed with it, so it can no
// longer be changed.
bool isUsed(const Database &db, QDate since);

// Stores a set's parameters over the stored ones; refused when it is used.
void update(const Database &db, const TaxRuleSet &set);

// A database made before the rule sets, or given an old program's tables by an
// import: the parameters in tbCod and the brackets without a set become the
// set in force since earliestRuleDate(), and a law's set left without brackets
// gets the law's back. Does nothing (returns false) unless needsAdoption().
bool adoptSingleSet(const Database &db);
// There is no set, or a bracket belongs to none. Only reads.
bool needsAdoption(const Database &db);

// Sets stored before SEST/SENAT within the ceiling was a parameter: those
// without receipts follow the law (on); those with receipts stay as they were
// used (off). Returns what it did, for the user.
QStringList adoptSestCeiling(const Database &db);
// A set lacks the parameter. Only reads.
bool lacksSestCeiling(const Database &db);

} // namespace TaxRuleStore
