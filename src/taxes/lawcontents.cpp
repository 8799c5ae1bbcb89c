// The law's rule sets as contents of every database (DatabaseContents): a new
// database is made with them, and the structure check turns the single set
// of parameters of an older one into a rule set. This file is linked into
// every program that links the taxes module (taxes/sources.cmake), so the
// registration below always runs before the program opens a database.
#include "monthstore.h"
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

// Receipts stored before the paying source was kept on them: the month of
// each is summed under the root of the CNPJ it was issued under.
QStringList fillPayingSources(const Database &db)
{
    const int filled = MonthStore::fillPayingSources(db);
    if (filled <= 0)
        return {};
    return {QStringLiteral("%1 recibo(s) passaram a somar o mês pela raiz do CNPJ (a fonte pagadora é a pessoa "
                           "jurídica, com matriz e filiais).")
                .arg(filled)};
}

[[maybe_unused]] const bool registered =
    DatabaseContents::add({&TaxRuleStore::insertLaw, &TaxRuleStore::needsAdoption, &adoptSingleSet});
[[maybe_unused]] const bool sestRegistered =
    DatabaseContents::add({nullptr, &TaxRuleStore::lacksSestCeiling, &TaxRuleStore::adoptSestCeiling});
[[maybe_unused]] const bool sourcesRegistered =
    DatabaseContents::add({nullptr, &MonthStore::lacksPayingSources, &fillPayingSources});

} // namespace
