#include "structurecheck.h"

#include "access.h"
#include "database.h"
#include "dberror.h"
#include "query.h"
#include "table.h"
#include "databasecontents.h"

#include <QHash>

#include <QSqlQuery>

namespace {
const QStringList SupplierFields{
    QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("ENDERECO"), QStringLiteral("CPF"),
    QStringLiteral("RG"), QStringLiteral("DEP"), QStringLiteral("CIDADE"), QStringLiteral("BAIRRO"),
    QStringLiteral("ESTADO"), QStringLiteral("CEP"), QStringLiteral("FONE"), QStringLiteral("DOC"),
    QStringLiteral("VEICULO"), QStringLiteral("PLACA"), QStringLiteral("CEL"), QStringLiteral("OBS"),
    QStringLiteral("Data"), QStringLiteral("PIS")};

QString checkSuppliers(const Database &db);
}



const QList<TaxRuleColumn> &taxRuleColumns()
{
    static const QList<TaxRuleColumn> columns{
        {"InssMes", "INTEGER", 1},       {"DescSimp", "REAL", 607.20}, {"RedIsento", "REAL", 5000.00},
        {"RedLimite", "REAL", 7350.00}, {"RedA", "REAL", 978.62},     {"RedB", "REAL", 0.133145},
        {"MinIRRF", "REAL", 10.00},
    };
    return columns;
}

void addTaxRuleColumns(const Database &db)
{
    QStringList present;
    for (const auto &column : TableNames::columns(db, QStringLiteral("tbCod")))
        present << column.name.toLower();
    QList<TaxRuleColumn> missing;
    for (const TaxRuleColumn &column : taxRuleColumns()) {
        if (!present.contains(QString::fromLatin1(column.name).toLower()))
            missing << column;
    }
    if (missing.isEmpty())
        return;
    Transaction tx(db);
    for (const TaxRuleColumn &column : missing) {
        const QString name = QString::fromLatin1(column.name);
        db.exec(QStringLiteral("ALTER TABLE tbCod ADD %1 %2")
                    .arg(name, db.dialect().columnType(QStringLiteral("tbCod"), name,
                                                   QString::fromLatin1(column.type))));
        Query(db, QStringLiteral("UPDATE tbCod SET %1 = :value").arg(name)).bind("value", column.value2026).exec();
    }
    tx.commit();
}

namespace {

struct NewColumn
{
    const char *table;
    const char *name;
    const char *type;
};

// Columns added after the first version, in the order they came.
const NewColumn NewColumns[] = {
    {"tbRecibos", "CpfForn", "VARCHAR(11)"}, {"tbRecibos", "CnpjFonte", "VARCHAR(14)"},
    {"tbRecibos", "SestSenat", "REAL"},      {"tbRecibos", "Encargos", "REAL"},
    {"tbIR", "Vigencia", "TEXT"},
    {"tbForn", "Nascimento", "TEXT"},
    {"tbForn", "Cbo", "VARCHAR(6)"},
    {"tbRecibos", "RaizFonte", "VARCHAR(14)"},
    {"tbVigencias", "SestTeto", "INTEGER"},
    {"tbRecibos", "RemunOutras", "REAL"},    {"tbRecibos", "InssOutras", "REAL"},
    {"tbRecibos", "Pensao", "REAL"},
    {"tbForn", "PensaoValor", "REAL"},       {"tbForn", "PensaoPerc", "REAL"},
    {"tbForn", "PensaoCpf", "VARCHAR(14)"},
    {"tbuser", "TrocarSenha", "INTEGER NOT NULL DEFAULT 0"},
};

// The ALTER statements for the new columns a table lacks. Only reads.
QStringList missingColumns(const Database &db)
{
    QStringList statements;
    QHash<QString, QStringList> present;
    for (const NewColumn &c : NewColumns) {
        const QString table = QString::fromLatin1(c.table);
        if (!present.contains(table)) {
            QStringList names;
            for (const auto &column : TableNames::columns(db, table))
                names << column.name.toLower();
            present.insert(table, names);
        }
        const QString name = QString::fromLatin1(c.name);
        // A table the database lacks is made whole from the schema.
        if (present[table].isEmpty() || present[table].contains(name.toLower()))
            continue;
        statements << QStringLiteral("ALTER TABLE %1 ADD %2 %3")
                          .arg(table, name, db.dialect().columnType(table, name, QString::fromLatin1(c.type)));
    }
    return statements;
}

bool any(const Database &db, const QString &sql)
{
    return !Query(db, sql).scalar().isNull();
}

// Receipts to fill, or contents of the modules above to bring up to date
// (the rule sets): read first, so that a current database is opened without
// taking the write lock (another program may be issuing a batch).
bool needsRepair(const Database &db)
{
    if (any(db, QStringLiteral("SELECT 1 FROM tbRecibos WHERE CpfForn IS NULL OR CnpjFonte IS NULL LIMIT 1"))
        || any(db, QStringLiteral("SELECT 1 FROM tbRecibos WHERE BaseIR IS NULL LIMIT 1")))
        return true;
    for (const DatabaseContents::Part &part : DatabaseContents::parts()) {
        if (part.outdated && part.outdated(db))
            return true;
    }
    return false;
}

} // namespace

int fillPayerAndPayee(const Database &db)
{
    Query q(db, QStringLiteral("UPDATE tbRecibos SET "
                               "CpfForn = COALESCE((SELECT %1 FROM tbForn WHERE CODIGO = tbRecibos.Forn), ''), "
                               "CnpjFonte = COALESCE((SELECT %2 FROM tbSec WHERE COD = tbRecibos.Secretaria), '') "
                               "WHERE CpfForn IS NULL OR CnpjFonte IS NULL")
                    .arg(db.dialect().digits(QStringLiteral("CPF")), db.dialect().digits(QStringLiteral("CNPJ"))));
    q.exec();
    return q.numRowsAffected();
}

int fillEmptyIrBases(const Database &db)
{
    Query q(db, QStringLiteral("UPDATE tbRecibos SET BaseIR = "
                               "COALESCE((SELECT BaseIR FROM tbServicos WHERE Doc = tbRecibos.Serv), 100) "
                               "WHERE BaseIR IS NULL"));
    q.exec();
    return q.numRowsAffected();
}

QString upgradeStructure(const Database &db, QStringList *notes)
{
    // The checks read the columns of many tables: all at once.
    const TableNames::ColumnSnapshot snapshot(db);
    const QString suppliers = checkSuppliers(db);
    if (!suppliers.isEmpty())
        return suppliers;
    try {
        addTaxRuleColumns(db);
        Access::addStructure(db);
        const QStringList structure = missingColumns(db);
        if (structure.isEmpty() && db.missingSchema().isEmpty() && !needsRepair(db))
            return {};
        Transaction tx(db);
        for (const QString &statement : structure)
            db.exec(statement);
        for (const QString &statement : db.missingSchema())
            db.exec(statement);
        fillPayerAndPayee(db);
        const int irBases = fillEmptyIrBases(db);
        QStringList repaired;
        if (irBases > 0)
            repaired << QStringLiteral("%1 recibo(s) sem base de IR receberam a do seu serviço (100 % sem serviço).")
                            .arg(irBases);
        for (const DatabaseContents::Part &part : DatabaseContents::parts()) {
            if (part.upgrade)
                repaired << part.upgrade(db);
        }
        tx.commit();
        if (notes)
            *notes << repaired;
    } catch (const DbError &error) {
        return error.message();
    }
    return {};
}

namespace {
QString checkSuppliers(const Database &db)
{
    Table probe(db, QStringLiteral("tbForn"));
    try {
        probe.open(SupplierFields);
        probe.close();
        return {};
    } catch (const DbError &error) {
        probe.close();
        QStringList withoutPis = SupplierFields;
        withoutPis.removeLast();
        try {
            probe.open(withoutPis);
            probe.close();
        } catch (const DbError &) {
            return error.message(); // something else than PIS is wrong
        }
        try {
            db.exec(QStringLiteral("ALTER TABLE tbForn ADD PIS %1")
                        .arg(db.dialect().columnType(QStringLiteral("tbForn"), QStringLiteral("PIS"),
                                                 QStringLiteral("VARCHAR(20)"))));
        } catch (const DbError &alter) {
            return alter.message();
        }
        return {};
    }
}
} // namespace

int classifyUnclassifiedReceipts(const Database &db)
{
    QSqlQuery query(db.connection());
    if (!query.exec(QStringLiteral("UPDATE TBRECIBOS SET PROGRAMA = '000001' WHERE PROGRAMA IS NULL")))
        return -1;
    return query.numRowsAffected();
}

QStringList upgradableColumns()
{
    // The audit trail's chain columns come with its guard (Database::addMissingTables).
    QStringList out{QStringLiteral("tbForn.PIS"), QStringLiteral("tbuser.Perfil"), QStringLiteral("tbAuditoria.Seq"),
                    QStringLiteral("tbAuditoria.Hash")};
    for (const TaxRuleColumn &column : taxRuleColumns())
        out << QStringLiteral("tbCod.") + QString::fromLatin1(column.name);
    for (const NewColumn &column : NewColumns)
        out << QString::fromLatin1(column.table) + u'.' + QString::fromLatin1(column.name);
    return out;
}
