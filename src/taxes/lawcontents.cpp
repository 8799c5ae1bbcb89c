// The law's rule sets as contents of every database (DatabaseContents): a new
// database is made with them, and the structure check turns the single set
// of parameters of an older one into a rule set. This file is linked into
// every program that links the taxes module (taxes/sources.cmake), so the
// registration below always runs before the program opens a database.
#include "taxrulestore.h"

#include "data/databasecontents.h"

namespace {

QStringList adoptSingleSet(const Database &db)
{
    if (!TaxRuleStore::adoptSingleSet(db))
        return {};
    return {QStringLiteral("Os parâmetros de tributos passaram a ser a vigência desde %1.")
                .arg(earliestRuleDate().toString(QStringLiteral("dd/MM/yyyy")))};
}

[[maybe_unused]] const bool registered =
    DatabaseContents::add({&TaxRuleStore::insertLaw, &TaxRuleStore::needsAdoption, &adoptSingleSet});

} // namespace
