#include "taxrulestore.h"

#include "data/access.h"
#include "data/audit.h"
#include "data/counters.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/inputerror.h"
#include "data/query.h"

#include <QHash>

#include <tuple>

namespace {

Decimal orZero(const QVariant &value)
{
    return value.isNull() ? Decimal() : Decimal::fromDouble(value.toDouble());
}

const char *const ParameterColumns =
    "Inss, Dep, InssMes, DescSimp, RedIsento, RedLimite, RedA, RedB, RedMax, MinIRRF, Sest, Senat, SestTeto";
constexpr int ParameterCount = 13;

void bindParameters(Query &q, const TaxParameters &p)
{
    q.bind("Inss", p.inssCeiling.toDouble())
        .bind("Dep", p.dependantDeduction.toDouble())
        .bind("InssMes", p.monthInss ? 1 : 0)
        .bind("DescSimp", p.simplifiedDiscount.toDouble())
        .bind("RedIsento", p.reductionExempt.toDouble())
        .bind("RedLimite", p.reductionLimit.toDouble())
        .bind("RedA", p.reductionA.toDouble())
        .bind("RedB", p.reductionB.toDouble())
        .bind("RedMax", p.reductionMax.toDouble())
        .bind("MinIRRF", p.minimumIrrf.toDouble())
        .bind("Sest", p.sest.toDouble())
        .bind("Senat", p.senat.toDouble())
        .bind("SestTeto", p.sestWithinCeiling ? 1 : 0);
}

// The parameters in the order of ParameterColumns, `at(i)` the i-th.
template<typename At>
TaxParameters parametersOf(At column)
{
    const auto at = [&](int i) { return orZero(column(i)); };
    TaxParameters p;
    p.inssCeiling = at(0);
    p.dependantDeduction = at(1);
    p.monthInss = !at(2).isZero();
    p.simplifiedDiscount = at(3);
    p.reductionExempt = at(4);
    p.reductionLimit = at(5);
    p.reductionA = at(6);
    p.reductionB = at(7);
    p.reductionMax = at(8);
    p.minimumIrrf = at(9);
    p.sest = at(10);
    p.senat = at(11);
    p.sestWithinCeiling = !at(12).isZero();
    return p;
}

// A set's parameters as stored, for the audit trail.
QVariantList storedParameters(const Database &db, QDate since)
{
    Query q(db, QStringLiteral("SELECT %1 FROM tbVigencias WHERE Desde = :d").arg(QLatin1String(ParameterColumns)));
    q.bind("d", since).exec();
    QVariantList values;
    if (q.next()) {
        for (int i = 0; i < ParameterCount; ++i)
            values << q.value(i);
    }
    return values;
}

// One row of tbVigencias.
void insertParameters(const Database &db, QDate since, const TaxParameters &p)
{
    Query row(db, QStringLiteral("INSERT INTO tbVigencias (Desde, %1) VALUES (:Desde, :Inss, :Dep, :InssMes, :DescSimp, "
                                 ":RedIsento, :RedLimite, :RedA, :RedB, :RedMax, :MinIRRF, :Sest, :Senat, :SestTeto)")
                      .arg(QLatin1String(ParameterColumns)));
    row.bind("Desde", since);
    bindParameters(row, p);
    row.exec();
}

// The date after the set that begins on `since`, or a null date for the latest.
QDate nextSetDate(const Database &db, QDate since)
{
    return Dates::fromStored(Query(db, QStringLiteral("SELECT MIN(Desde) FROM tbVigencias WHERE Desde > :d"))
                                 .bind("d", since)
                                 .scalar());
}

// Brackets of the set from `since`, codes from the "tbir" counter.
void insertBrackets(const Database &db, QDate since, const QVector<IrBracket> &brackets)
{
    CodeCounter counter(db, QStringLiteral("tbir"));
    Query bracket(db, QStringLiteral("INSERT INTO tbIR (Cod, Piso, Teto, Alicota, Pdeducao, Vigencia) "
                                     "VALUES (:Cod, :Piso, :Teto, :Alicota, :Pdeducao, :Vigencia)"));
    for (const IrBracket &b : brackets)
        bracket.bind("Cod", counter.next())
            .bind("Piso", b.Piso.toDouble())
            .bind("Teto", b.Teto.toDouble())
            .bind("Alicota", b.Alicota.toDouble())
            .bind("Pdeducao", b.Pdeducao.toDouble())
            .bind("Vigencia", since)
            .exec();
}

} // namespace

namespace TaxRuleStore {

QString bracketsStatement()
{
    return QStringLiteral("SELECT Vigencia, Piso, Teto, Alicota, Pdeducao FROM tbIR ORDER BY Cod");
}

QString setsStatement()
{
    return QStringLiteral("SELECT Desde, %1 FROM tbVigencias ORDER BY Desde").arg(QLatin1String(ParameterColumns));
}

TaxRuleSets fromRows(int bracketRows, const RowValue &bracket, int setRows, const RowValue &set)
{
    QHash<QString, QVector<IrBracket>> brackets;
    for (int r = 0; r < bracketRows; ++r)
        brackets[bracket(r, 0).toString().left(10)].append(
            {orZero(bracket(r, 1)), orZero(bracket(r, 2)), orZero(bracket(r, 3)), orZero(bracket(r, 4))});
    QVector<TaxRuleSet> sets;
    for (int r = 0; r < setRows; ++r) {
        TaxRuleSet one;
        one.since = Dates::fromStored(set(r, 0));
        if (!one.since.isValid())
            throw DbError(QStringLiteral("Vigência com data inválida em tbVigencias: '%1'").arg(set(r, 0).toString()));
        one.parameters = parametersOf([&](int i) { return set(r, 1 + i); });
        one.brackets = brackets.value(one.since.toString(Qt::ISODate));
        sets << one;
    }
    return TaxRuleSets(sets);
}

TaxRuleSets load(const Database &db)
{
    // Read whole, then made into sets.
    QList<QVariantList> bracketRows, setRows;
    for (auto [sql, rows, columns] : {std::tuple{bracketsStatement(), &bracketRows, 5}, std::tuple{setsStatement(), &setRows, 1 + ParameterCount}}) {
        Query q(db, sql);
        q.exec();
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            *rows << row;
        }
    }
    return fromRows(
        int(bracketRows.size()), [&](int r, int c) { return bracketRows.at(r).at(c); }, int(setRows.size()),
        [&](int r, int c) { return setRows.at(r).at(c); });
}

void insert(const Database &db, const TaxRuleSet &set)
{
    Transaction tx(db);
    insertParameters(db, set.since, set.parameters);
    insertBrackets(db, set.since, set.brackets);
    tx.commit();
}

void insertLaw(const Database &db)
{
    Transaction tx(db);
    for (const TaxRuleSet &set : TaxRuleSets::law().sets())
        insert(db, set);
    tx.commit();
}

void addCopyOfLatest(const Database &db, QDate since)
{
    Transaction tx(db);
    Access::require(db, Access::Action::ChangeTaxRules);
    const TaxRuleSets sets = load(db);
    if (!since.isValid())
        throw InputError(QStringLiteral("Data de vigência inválida."));
    if (sets.isEmpty())
        throw DbError(QStringLiteral("Não há vigência para copiar."));
    TaxRuleSet copy = sets.sets().last();
    if (since <= copy.since)
        throw InputError(QStringLiteral("A nova vigência deve começar depois de %1, a última cadastrada.")
                          .arg(Dates::typed(copy.since)));
    const QDate copied = copy.since;
    copy.since = since;
    insert(db, copy);
    Audit::record(db, Audit::TaxRulesChanged, QStringLiteral("tbVigencias"), Dates::typed(since),
                  QStringLiteral("nova vigência, cópia da de %1").arg(Dates::typed(copied)));
    tx.commit();
}

bool isUsed(const Database &db, QDate since)
{
    const QDate until = nextSetDate(db, since);
    Query q(db, until.isValid()
                    ? QStringLiteral("SELECT 1 FROM tbRecibos WHERE Data >= :d AND Data < :u LIMIT 1")
                    : QStringLiteral("SELECT 1 FROM tbRecibos WHERE Data >= :d LIMIT 1"));
    q.bind("d", since);
    if (until.isValid())
        q.bind("u", until);
    return !q.scalar().isNull();
}

void update(const Database &db, const TaxRuleSet &set)
{
    Access::require(db, Access::Action::ChangeTaxRules);
    if (const TaxParameterProblem problem = parametersProblem(set.parameters); !problem.message.isEmpty())
        throw InputError(problem.message);
    Transaction tx(db);
    Access::require(db, Access::Action::ChangeTaxRules);
    const QVariantList before = storedParameters(db, set.since);
    if (isUsed(db, set.since))
        throw DbError(QStringLiteral("A vigência de %1 já foi usada em recibos e não pode ser alterada. "
                                     "Cadastre uma nova vigência.")
                          .arg(Dates::typed(set.since)));
    Query row(db, QStringLiteral("UPDATE tbVigencias SET Inss = :Inss, Dep = :Dep, InssMes = :InssMes, "
                                 "DescSimp = :DescSimp, RedIsento = :RedIsento, RedLimite = :RedLimite, RedA = :RedA, "
                                 "RedB = :RedB, RedMax = :RedMax, MinIRRF = :MinIRRF, Sest = :Sest, Senat = :Senat, "
                                 "SestTeto = :SestTeto "
                                 "WHERE Desde = :Desde"));
    row.bind("Desde", set.since);
    bindParameters(row, set.parameters);
    row.exec();
    if (row.numRowsAffected() != 1)
        throw DbError(QStringLiteral("A vigência de %1 não existe mais.").arg(Dates::typed(set.since)));
    Audit::record(db, Audit::TaxRulesChanged, QStringLiteral("tbVigencias"), Dates::typed(set.since),
                  Audit::describeChanges(QString::fromLatin1(ParameterColumns).split(QStringLiteral(", ")), before,
                                         storedParameters(db, set.since)));
    tx.commit();
}

bool lacksSestCeiling(const Database &db)
{
    return !Query(db, QStringLiteral("SELECT 1 FROM tbVigencias WHERE SestTeto IS NULL LIMIT 1")).scalar().isNull();
}

QStringList adoptSestCeiling(const Database &db)
{
    QList<QDate> sets;
    Query missing(db, QStringLiteral("SELECT Desde FROM tbVigencias WHERE SestTeto IS NULL ORDER BY Desde"));
    missing.exec();
    while (missing.next())
        sets << Dates::fromStored(missing.value(0));
    missing.finish();
    QStringList on, kept;
    Query set(db, QStringLiteral("UPDATE tbVigencias SET SestTeto = :v WHERE Desde = :d"));
    for (const QDate &since : std::as_const(sets)) {
        const bool used = isUsed(db, since);
        set.bind("v", used ? 0 : 1).bind("d", since).exec();
        (used ? kept : on) << Dates::typed(since);
    }
    QStringList notes;
    if (!on.isEmpty())
        notes << QStringLiteral("SEST/SENAT passam a ser limitados ao teto do INSS nas vigências sem recibos (%1).")
                     .arg(on.join(QStringLiteral(", ")));
    if (!kept.isEmpty())
        notes << QStringLiteral("As vigências com recibos (%1) ficaram como foram usadas, com SEST/SENAT sobre toda a "
                                "base: para limitá-los ao teto nos próximos recibos, cadastre uma nova vigência em "
                                "Ferramentas → Config. INSS e IRRF.")
                     .arg(kept.join(QStringLiteral(", ")));
    return notes;
}

bool needsAdoption(const Database &db)
{
    return Query(db, QStringLiteral("SELECT 1 FROM tbVigencias LIMIT 1")).scalar().isNull()
        || !Query(db, QStringLiteral("SELECT 1 FROM tbIR WHERE Vigencia IS NULL LIMIT 1")).scalar().isNull();
}

bool adoptSingleSet(const Database &db)
{
    if (!needsAdoption(db))
        return false;
    Transaction tx(db);
    if (Query(db, QStringLiteral("SELECT 1 FROM tbVigencias WHERE Desde = :d")).bind("d", earliestRuleDate()).scalar().isNull()) {
        // tbCod has no RedMax, Sest, Senat or SestTeto.
        Query old(db, QStringLiteral("SELECT Inss, Dep, InssMes, DescSimp, RedIsento, RedLimite, RedA, RedB, NULL, MinIRRF, "
                                     "NULL, NULL, NULL FROM tbCod ORDER BY rowid LIMIT 1"));
        old.exec();
        TaxParameters p = old.next() ? parametersOf([&](int i) { return old.value(i); }) : TaxParameters();
        old.finish();
        const TaxParameters &law = TaxRuleSets::law().sets().last().parameters;
        // The cap of the reduction came with the reduction; SEST and SENAT are
        // as old as the program's transport receipts (Lei 8.706/1993).
        if (!p.reductionLimit.isZero())
            p.reductionMax = law.reductionMax;
        p.sest = law.sest;
        p.senat = law.senat;
        // Receipts issued with it took SEST and SENAT on the whole base and
        // stay as issued; without receipts it follows the law.
        p.sestWithinCeiling = !isUsed(db, earliestRuleDate()) && law.sestWithinCeiling;
        insertParameters(db, earliestRuleDate(), p);
    }
    Query(db, QStringLiteral("UPDATE tbIR SET Vigencia = :d WHERE Vigencia IS NULL")).bind("d", earliestRuleDate()).exec();

    // The law's sets of a new database whose brackets gave way to an old
    // table's (an import) get theirs back.
    const TaxRuleSets stored = load(db);
    for (const TaxRuleSet &set : stored.sets()) {
        const TaxRuleSet *law = TaxRuleSets::law().inForceOn(set.since);
        if (set.brackets.isEmpty() && law && law->since == set.since)
            insertBrackets(db, set.since, law->brackets);
    }
    tx.commit();
    return true;
}

} // namespace TaxRuleStore
