#pragma once

#include <QString>
#include <QStringList>

class Database;

#include <QList>

// Start-up upgrade. Opens tbForn with all its fields; when only PIS is
// missing it is added. Then adds to tbCod the tax rule columns it lacks, each
// with its value in force (taxRuleColumns); adds the columns, tables and
// indexes of later versions; fills each receipt's beneficiary and paying
// source where empty (fillPayerAndPayee) and its empty IR base
// (fillEmptyIrBases); and brings what the modules above keep in every
// database up to date (DatabaseContents: a single set of tax parameters
// becomes the set in force since 1900). What it repaired is added
// to `notes`, for the user. Returns the text to show in the general error
// display for any failure, or an empty text.
QString upgradeStructure(const Database &db, QStringList *notes = nullptr);

// Receipts without beneficiary or paying source (CpfForn, CnpjFonte) get them
// from their supplier's CPF and their department's CNPJ as they are now.
// Returns how many were filled.
int fillPayerAndPayee(const Database &db);

// Receipts with an empty BaseIR get their service's (100 when the service is
// gone or has none). Returns how many.
int fillEmptyIrBases(const Database &db);

// "table.column" of every column upgradeStructure() adds to a database made
// before it; a copy lacking any other column of the schema cannot be used.
QStringList upgradableColumns();

// The IRRF rule parameters of tbCod, in column order, with the values of 2026:
// InssMes 1, DescSimp 607.20, RedIsento 5000.00, RedLimite 7350.00,
// RedA 978.62, RedB 0.133145, MinIRRF 10.00.
struct TaxRuleColumn
{
    const char *name;
    const char *type;
    double value2026;
};
const QList<TaxRuleColumn> &taxRuleColumns();

// Adds the columns of taxRuleColumns() that tbCod lacks, in one transaction,
// and sets them to their values. Throws DbError.
void addTaxRuleColumns(const Database &db);

// Files every receipt without a payment classification under "000001".
// Failures are ignored; returns the number of receipts changed (-1 on failure).
int classifyUnclassifiedReceipts(const Database &db);
