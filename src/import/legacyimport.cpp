#include "legacyimport.h"

#include "data/access.h"
#include "data/audit.h"
#include "data/bulkinsert.h"

#include "import/importstore.h"
#include "import/paradoxtable.h"

#include "data/passwordhash.h"
#include "data/structurecheck.h"
#include "registries/recordchecks.h"
#include "taxes/monthstore.h"
#include "taxes/taxrulestore.h"
#include "data/table.h"

#include <QDate>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <memory>
#include <vector>

namespace LegacyImport {

namespace {

struct Source
{
    const char *file;  // the name the old program opened it by
    const char *table; // ours
    const char *key;   // the code field; none for the counters and users
    bool optional;     // installations older than classifications have no such file
};

const Source Sources[] = {
    {"tbForn.DB", "tbForn", "CODIGO", false},
    {"tbSec.DB", "tbSec", "COD", false},
    {"tbServicos.DB", "tbServicos", "Doc", false},
    {"tbControles.db", "tbControles", "COD", true},
    {"tbRecibos.DB", "tbRecibos", "Cod", false},
    {"tbCod.DB", "tbCod", nullptr, false},
    {"tbIR.db", "tbIR", "Cod", false},
    {"tbuser.db", "tbuser", nullptr, false},
};

const char *const ReceiptAmounts[] = {"Total", "Inss", "Iss", "Irrf", "Liquido"};
const char *const ServicePercentages[] = {"Inss", "Iss", "BaseIR", "BaseInss"};

bool isMoney(const QString &table, const QString &column)
{
    if (table == QLatin1String("tbRecibos")) {
        for (const char *amount : ReceiptAmounts) {
            if (column.compare(QLatin1String(amount), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return table == QLatin1String("tbCod")
        && (column.compare(QLatin1String("Inss"), Qt::CaseInsensitive) == 0
            || column.compare(QLatin1String("Dep"), Qt::CaseInsensitive) == 0);
}

// Counters of tbCod and the codes each hands out.
struct CounterKind
{
    const char *column;
    QList<QPair<const char *, const char *>> codes; // table, code column
};
const QList<CounterKind> &counterKinds()
{
    static const QList<CounterKind> kinds{
        {"Forn", {{"tbForn", "CODIGO"}}},
        {"Sec", {{"tbSec", "COD"}, {"tbControles", "COD"}}},
        {"Rec", {{"tbRecibos", "Cod"}}},
        {"Serv", {{"tbServicos", "Doc"}}},
        {"tbir", {{"tbIR", "Cod"}}},
    };
    return kinds;
}

// How a column of ours keeps a value, worked out once per column.
struct Target
{
    enum class Kind { Text, Real, Integer, Other };
    Kind kind = Kind::Other;
    int width = 0; // a text's, 0: unbounded
    bool money = false;
};

Target targetOf(const TableNames::Column &column, bool money)
{
    Target t;
    t.width = column.width;
    t.money = money;
    if (column.type.contains(QLatin1String("CHAR"), Qt::CaseInsensitive)
        || column.type.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0)
        t.kind = Target::Kind::Text;
    else if (column.type.compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0)
        t.kind = Target::Kind::Real;
    else if (column.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        t.kind = Target::Kind::Integer;
    return t;
}

// An old value as our column keeps it: dates as ISO text, booleans as 0/1,
// money rounded to cents, texts cut to the column's width.
QVariant convert(const QVariant &value, const Target &column)
{
    if (value.isNull())
        return {};
    const int type = value.typeId();
    switch (column.kind) {
    case Target::Kind::Text: {
        if (type == QMetaType::QString) {
            const QString &text = *static_cast<const QString *>(value.constData());
            return column.width > 0 && text.size() > column.width ? QVariant(text.left(column.width)) : value;
        }
        QString text;
        if (type == QMetaType::QDate)
            text = value.toDate().toString(Qt::ISODate);
        else if (type == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else if (type == QMetaType::Double)
            text = QString::number(value.toDouble(), 'g', 15);
        else
            text = value.toString();
        return column.width > 0 ? text.left(column.width) : text;
    }
    case Target::Kind::Real: {
        bool ok = true;
        const double number = type == QMetaType::QString ? value.toString().trimmed().replace(u',', u'.').toDouble(&ok)
                                                         : value.toDouble(&ok);
        if (!ok)
            return {};
        return column.money ? Money::fromReais(number).toReais() : number;
    }
    case Target::Kind::Integer: {
        if (type == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        bool ok = true;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(qlonglong(std::llround(number))) : QVariant();
    }
    case Target::Kind::Other:
        break;
    }
    return value;
}

// A number column's old value that no column of ours may hold: text that
// is no number, NaN or an infinity, or an amount beyond the largest a
// receipt carries. "coluna Total: ..." or empty.
QString impossibleNumber(const QVariantList &values, const QVector<int> &from, const QVector<Target> &targets,
                         const QStringList &names)
{
    for (int c = 0; c < targets.size(); ++c) {
        if (targets[c].kind != Target::Kind::Real || from[c] < 0)
            continue;
        const QVariant &value = values[from[c]];
        if (value.isNull())
            continue;
        bool ok = true;
        const double number = value.typeId() == QMetaType::QString
            ? value.toString().trimmed().replace(u',', u'.').toDouble(&ok)
            : value.toDouble(&ok);
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            continue;
        if (!ok || !std::isfinite(number))
            return QStringLiteral("coluna %1: \"%2\" não é um número finito").arg(names[c], value.toString());
        if (targets[c].money && !isHoldableAmount(number))
            return QStringLiteral("coluna %1: %2 acima de R$ 999.999.999,99, o maior valor de um recibo")
                .arg(names[c], QString::number(number, 'f', 2));
    }
    return {};
}

// Control characters (NUL among them) of an old memo, which no receipt
// prints and a server refuses, become blanks; tabs and line breaks stay.
int replaceControls(QVariant &value)
{
    QString text = value.toString();
    int replaced = 0;
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f) {
            ch = QLatin1Char(' ');
            ++replaced;
        }
    }
    if (replaced > 0)
        value = text;
    return replaced;
}

QString pad(qint64 code)
{
    return QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
}

void addAmounts(ReceiptSums &sums, const Money amounts[5])
{
    sums.total += amounts[0];
    sums.inss += amounts[1];
    sums.iss += amounts[2];
    sums.irrf += amounts[3];
    sums.liquido += amounts[4];
}

class Importer
{
public:
    Importer(const Database &db, const QString &folder, const Progress &progress)
        : m_db(db), m_progress(progress)
    {
        m_summary.folder = folder;
    }

    Summary run();

private:
    struct Opened
    {
        const Source *source;
        std::unique_ptr<ParadoxTable> table;
    };

    // Where a receipt's beneficiary, paying source and service's IR base
    // are, in our columns.
    struct ReceiptColumns
    {
        int supplier, department, service, cpf, cnpj, irBase;
    };

    void refuseOccupiedTarget();
    void importTable(const Source &source, ParadoxTable &table, TableCount &count);
    void rememberForReceipts(const QString &table);
    void fillReceipt(QVariantList &row, const ReceiptColumns &at);
    void settleCounters();
    void tick(bool force = false);

    const Database &m_db;
    Progress m_progress;
    Summary m_summary;
    qint64 m_done = 0;
    qint64 m_total = 0;
    // Read back once the suppliers, departments and services are in: what
    // a receipt is given as it is stored (the old table has none of it).
    QHash<QString, QString> m_cpfOf;  // supplier code -> CPF digits
    QHash<QString, QString> m_cnpjOf; // department code -> CNPJ digits
    QHash<QString, QVariant> m_irBaseOf; // service -> BaseIR
    int m_filledIrBases = 0;
};

Summary Importer::run()
{
    const QString folder = m_summary.folder;
    Access::require(m_db, Access::Action::Import);
    if (!QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("Pasta não encontrada: %1. Nada foi importado.").arg(QDir::toNativeSeparators(folder)));

    // Every file is opened, and its header checked, before anything is stored.
    std::vector<Opened> opened;
    QStringList missing; // every one named at once, so one copy fixes them all
    for (const Source &source : Sources) {
        const QString path = findTable(folder, QString::fromLatin1(source.file));
        if (path.isEmpty()) {
            if (source.optional) {
                m_summary.notes << QStringLiteral("%1 não existe na pasta: as classificações iniciais foram mantidas.")
                                       .arg(QLatin1String(source.file));
                continue;
            }
            missing << QLatin1String(source.file);
            continue;
        }
        opened.push_back({&source, std::make_unique<ParadoxTable>(path)});
        m_total += opened.back().table->recordCount();
    }
    if (missing.size() == 1)
        throw DbError(QStringLiteral("%1 não foi encontrado em %2. Nada foi importado.")
                          .arg(missing.first(), QDir::toNativeSeparators(folder)));
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("%1 e %2 não foram encontrados em %3. Nada foi importado.")
                          .arg(missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")), missing.last(),
                               QDir::toNativeSeparators(folder)));

    Transaction tx(m_db);
    Access::require(m_db, Access::Action::Import); // again, with the user's row read in the transaction
    refuseOccupiedTarget();
    // Indexes are made once the rows are in, not entry by entry.
    for (const Opened &o : opened)
        m_db.dropIndexes(QString::fromLatin1(o.source->table));
    for (Opened &o : opened) {
        TableCount count;
        count.file = o.table->fileName();
        count.table = QString::fromLatin1(o.source->table);
        importTable(*o.source, *o.table, count);
        rememberForReceipts(count.table);
        m_summary.tables.append(count);
        o.table.reset(); // its file and memo map are no longer needed
    }
    settleCounters();
    // The old tables' parameters and brackets become the rule set in force
    // before the law's sets; receipts got their beneficiary, paying source
    // and, where the old table left it empty, their service's IR base as
    // they were stored (these find none left).
    TaxRuleStore::adoptSingleSet(m_db);
    fillPayerAndPayee(m_db);
    MonthStore::fillPayingSources(m_db);
    if (const int bases = m_filledIrBases + fillEmptyIrBases(m_db); bases > 0)
        m_summary.notes << QStringLiteral("%1 recibo(s) sem base de IR receberam a do seu serviço (100 % sem serviço).")
                               .arg(bases);

    for (const QString &statement : m_db.missingSchema())
        m_db.exec(statement);

    // The stored receipts, read back, must add up to what the old file held.
    ImportStore::forEachReceiptAmounts(m_db, [this](const std::array<double, 5> &row) {
        Money amounts[5];
        for (int i = 0; i < 5; ++i)
            amounts[i] = Money::fromReais(row[i]);
        addAmounts(m_summary.imported, amounts);
    });
    if (!(m_summary.imported == m_summary.read))
        throw DbError(QStringLiteral("As somas dos recibos gravados diferem das lidas. Nada foi importado."));
    QStringList counts{QStringLiteral("pasta %1").arg(QDir::toNativeSeparators(folder))};
    for (const TableCount &t : std::as_const(m_summary.tables))
        counts << QStringLiteral("%1: %2 importadas, %3 ignoradas").arg(t.table).arg(t.imported).arg(t.skipped);
    Audit::record(m_db, Audit::Imported, {}, QFileInfo(folder).fileName(), counts.join(QStringLiteral("; ")));
    tx.commit();
    tick(true);
    return m_summary;
}

void Importer::refuseOccupiedTarget()
{
    const struct
    {
        const char *table;
        const char *what;
    } guarded[] = {{"tbRecibos", "recibos"}, {"tbForn", "fornecedores"}, {"tbSec", "secretarias"}, {"tbServicos", "serviços"}};
    QStringList held;
    for (const auto &g : guarded) {
        if (ImportStore::rowCount(m_db, QLatin1String(g.table)) > 0)
            held << QString::fromUtf8(g.what);
    }
    if (!held.isEmpty())
        throw TargetNotEmpty(QStringLiteral("O banco de dados de destino já tem %1. A importação só grava num banco novo. "
                                            "Nada foi importado.\n\nPara criar um banco novo e importar nele, use na linha "
                                            "de comando: zelvarin-cli import --from PASTA --database ARQUIVO-NOVO.sqlite "
                                            "(o arquivo é criado). Ou aponte BDRecibos, em aliases.conf, para um arquivo que "
                                            "ainda não existe e abra o programa: ele oferece criar ali um banco vazio.")
                                 .arg(held.join(QStringLiteral(", "))));
}

void Importer::importTable(const Source &source, ParadoxTable &table, TableCount &count)
{
    const QString tableName = QString::fromLatin1(source.table);
    const bool receipts = tableName == QLatin1String("tbRecibos");
    const bool counters = tableName == QLatin1String("tbCod");
    const bool users = tableName == QLatin1String("tbuser");
    const bool services = tableName == QLatin1String("tbServicos");

    const QVector<TableNames::Column> columns = TableNames::columns(m_db, tableName);
    QVector<int> from(columns.size());
    QVector<Target> targets(columns.size());
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        from[i] = table.indexOf(columns[i].name);
        targets[i] = targetOf(columns[i], isMoney(tableName, columns[i].name));
        names << columns[i].name;
    }
    auto column = [&](const char *name) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    const int keyField = source.key ? table.indexOf(QLatin1String(source.key)) : -1;
    if (source.key && keyField < 0)
        throw DbError(QStringLiteral("%1 não tem o campo %2. Nada foi importado.").arg(table.fileName(), QLatin1String(source.key)));
    QVector<int> amountFields;
    if (receipts) {
        for (const char *amount : ReceiptAmounts)
            amountFields << table.indexOf(QLatin1String(amount));
    }
    QVector<int> percentFields;
    if (services) {
        for (const char *percent : ServicePercentages)
            percentFields << table.indexOf(QLatin1String(percent));
    }
    const int passwordColumn = users ? column("Senha") : -1;
    const int userCodeColumn = users ? column("Cod") : -1;
    const int roleColumn = users ? column("Perfil") : -1; // every old user is an administrator
    const int changeColumn = users ? column("TrocarSenha") : -1; // keeps the password it had
    const int nameField = users ? table.indexOf(QStringLiteral("Nome")) : -1;
    const int printColumn = receipts ? column("Imprimir") : -1;
    QHash<int, double> ruleDefaults; // tbCod's tax rules the old table lacks
    if (counters) {
        for (const TaxRuleColumn &rule : taxRuleColumns()) {
            const int c = column(rule.name);
            if (c >= 0 && from[c] < 0)
                ruleDefaults.insert(c, rule.value2026);
        }
    }

    // The old rows replace the initial contents; the counters' row and the
    // users only when the old table has one to put in their place.
    if (!counters && !users)
        ImportStore::clear(m_db, tableName);
    BulkInsert insert(m_db, tableName, names);

    QSet<QString> codes;
    QSet<qint64> userCodes;
    qint64 controls = 0; // control characters replaced in texts
    QVariantList values;
    QVariantList stored(columns.size());
    const ReceiptColumns receiptColumns{column("Forn"), column("Secretaria"), column("Serv"),
                                        column("CpfForn"), column("CnpjFonte"), column("BaseIR")};
    auto skip = [&](int row, const QString &reason) {
        ++count.skipped;
        m_summary.skipped.append({table.fileName(), row + 1, reason});
    };
    for (int row = 0; row < table.recordCount(); ++row) {
        if (!table.read(row, values))
            continue; // deleted in the old table
        ++count.read;
        ++m_done;
        tick(users);

        if (keyField >= 0) {
            const QString code = values[keyField].toString().trimmed();
            if (code.isEmpty()) {
                skip(row, QStringLiteral("código vazio"));
                continue;
            }
            if (codes.contains(code)) {
                skip(row, QStringLiteral("código %1 repetido").arg(code));
                continue;
            }
            codes.insert(code);
        }
        if (receipts) {
            QStringList empty;
            for (int i = 0; i < amountFields.size(); ++i) {
                if (amountFields[i] < 0 || values[amountFields[i]].isNull())
                    empty << QString::fromLatin1(ReceiptAmounts[i]);
            }
            if (!empty.isEmpty()) {
                skip(row, QStringLiteral("valor vazio (%1)").arg(empty.join(QStringLiteral(", "))));
                continue;
            }
        }
        if (services) {
            QString outside;
            for (int p = 0; p < percentFields.size(); ++p) {
                const char *percent = ServicePercentages[p];
                const int f = percentFields[p];
                if (f >= 0 && !values[f].isNull() && !RecordChecks::isPercentage(values[f].toDouble()))
                    outside = QStringLiteral("%1 %2 fora de 0 a 100").arg(QLatin1String(percent), values[f].toString());
            }
            if (!outside.isEmpty()) {
                skip(row, outside);
                continue;
            }
        }
        if (users && (nameField < 0 || values[nameField].toString().trimmed().isEmpty())) {
            skip(row, QStringLiteral("usuário sem nome"));
            continue;
        }
        if (counters && count.imported > 0) {
            skip(row, QStringLiteral("linha a mais (vale a primeira)"));
            continue;
        }
        if (const QString impossible = impossibleNumber(values, from, targets, names); !impossible.isEmpty()) {
            skip(row, impossible);
            continue;
        }
        if ((counters || users) && count.imported == 0)
            ImportStore::clear(m_db, tableName);

        for (int c = 0; c < columns.size(); ++c) {
            QVariant &value = stored[c];
            value = from[c] >= 0 ? convert(values[from[c]], targets[c]) : QVariant();
            if (c == passwordColumn) {
                // Stored as typed by the old program; ours keeps only a derivation.
                value = PasswordHash::make(from[c] >= 0 ? values[from[c]].toString() : QString());
            } else if (c == userCodeColumn && !value.isNull()) {
                if (userCodes.contains(value.toLongLong()))
                    value = QVariant(); // numbered anew
                else
                    userCodes.insert(value.toLongLong());
            } else if (c == roleColumn) {
                value = Access::roleName(Role::Administrator);
            } else if (c == changeColumn) {
                value = 0;
            } else if (c == printColumn && value.isNull()) {
                value = 0; // the old print query asked for true: an empty flag was never printed again
            } else if (ruleDefaults.contains(c)) {
                value = ruleDefaults.value(c);
            }
        }
        for (int c = 0; c < columns.size(); ++c) {
            if (targets[c].kind == Target::Kind::Text && stored[c].typeId() == QMetaType::QString)
                controls += replaceControls(stored[c]);
        }
        if (receipts)
            fillReceipt(stored, receiptColumns);
        for (int c = 0; c < columns.size(); ++c)
            insert.bind(c, stored[c]); // by position: 100,000 rows of 22 columns
        insert.exec();
        ++count.imported;
        if (receipts) {
            Money amounts[5];
            for (int i = 0; i < 5; ++i)
                amounts[i] = Money::fromReais(values[amountFields[i]].toDouble());
            addAmounts(m_summary.read, amounts);
        }
    }
    if (controls > 0)
        m_summary.notes << QStringLiteral("%1: %2 caractere(s) de controle (como NUL) trocados por espaço nos textos.")
                               .arg(table.fileName())
                               .arg(controls);
    if (counters && count.imported == 0)
        m_summary.notes << QStringLiteral("%1 não tem linha: os contadores e parâmetros iniciais foram mantidos.").arg(table.fileName());
    if (users && count.imported == 0)
        m_summary.notes << QStringLiteral("%1 não tem usuários: o usuário ADMIN com a senha inicial foi mantido.").arg(table.fileName());
    tick(true);
}

void Importer::rememberForReceipts(const QString &table)
{
    // As fillPayerAndPayee() and fillEmptyIrBases() would find them.
    for (const auto &[key, value] : ImportStore::receiptSources(m_db, table)) {
        QString digits = value.toString();
        if (digits.isNull())
            digits = QStringLiteral(""); // COALESCE(..., ''): stored empty, not NULL
        if (table == QLatin1String("tbForn"))
            m_cpfOf.insert(key, digits);
        else if (table == QLatin1String("tbSec"))
            m_cnpjOf.insert(key, digits);
        else
            m_irBaseOf.insert(key, value);
    }
}

void Importer::fillReceipt(QVariantList &row, const ReceiptColumns &at)
{
    if (at.cpf >= 0 && at.cnpj >= 0 && (row[at.cpf].isNull() || row[at.cnpj].isNull())) {
        row[at.cpf] = at.supplier >= 0 ? m_cpfOf.value(row[at.supplier].toString(), QStringLiteral("")) : QStringLiteral("");
        row[at.cnpj] =
            at.department >= 0 ? m_cnpjOf.value(row[at.department].toString(), QStringLiteral("")) : QStringLiteral("");
    }
    if (at.irBase >= 0 && row[at.irBase].isNull()) {
        const QVariant base = at.service >= 0 ? m_irBaseOf.value(row[at.service].toString()) : QVariant();
        row[at.irBase] = base.isNull() ? QVariant(100.0) : base;
        ++m_filledIrBases;
    }
}

// A counter must stand at or past the highest code of its kind, or the next
// code it hands out would already be taken. Counters that do are kept as
// they stand; the others are raised to that code, and said so.
void Importer::settleCounters()
{
    for (const CounterKind &kind : counterKinds()) {
        qint64 highest = -1;
        for (const auto &[table, code] : kind.codes) {
            for (const QString &stored : ImportStore::values(m_db, QLatin1String(table), QLatin1String(code))) {
                bool ok = false;
                const qint64 n = stored.trimmed().toLongLong(&ok);
                if (ok && n > highest)
                    highest = n;
            }
        }
        const QString name = QString::fromLatin1(kind.column);
        const QVariant current = ImportStore::counter(m_db, name);
        bool ok = false;
        const qint64 value = current.toString().trimmed().toLongLong(&ok);
        if (ok && value >= highest)
            continue;
        const QString raised = pad(std::max<qint64>(highest, 0));
        ImportStore::setCounter(m_db, name, raised);
        m_summary.notes << QStringLiteral("Contador %1 estava em \"%2\", abaixo do maior código importado; passou a %3.")
                               .arg(name, current.toString(), raised);
    }
}

void Importer::tick(bool force)
{
    if (m_progress && (force || m_done % 500 == 0))
        m_progress(m_done, m_total);
}

} // namespace

QString findTable(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

Database openTarget(const QString &target, bool *created)
{
    if (created)
        *created = false;
    if (!Database::isServerAddress(target) && !QFileInfo::exists(target)) {
        Database db = Database::create(target);
        if (created)
            *created = true;
        return db;
    }
    if (Database::isServerAddress(target) && created)
        *created = !Database::connect(target).hasTables();
    Database db = Database::isServerAddress(target) ? Database::openOrCreate(target) : Database::openExisting(target);
    const QString problem = upgradeStructure(db);
    if (!problem.isEmpty())
        throw DbError(problem);
    return db;
}

void discardTarget(Database db, const QString &target)
{
    if (!db.dialect().isFile()) {
        db.dropTables();
        return;
    }
    { const Database closed = std::move(db); }
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(target + QString::fromLatin1(suffix));
}

Summary run(const Database &target, const QString &folder, const Progress &progress)
{
    return Importer(target, folder, progress).run();
}

QString report(const Summary &summary)
{
    QStringList lines;
    lines << QStringLiteral("Importação de %1").arg(QDir::toNativeSeparators(summary.folder)) << QString();
    lines << QStringLiteral("%1 %2 %3 %4")
                 .arg(QStringLiteral("Tabela"), -16)
                 .arg(QStringLiteral("lidas"), 9)
                 .arg(QStringLiteral("importadas"), 11)
                 .arg(QStringLiteral("ignoradas"), 10);
    for (const TableCount &t : summary.tables)
        lines << QStringLiteral("%1 %2 %3 %4").arg(t.file, -16).arg(t.read, 9).arg(t.imported, 11).arg(t.skipped, 10);
    lines << QString() << QStringLiteral("Somas dos recibos      lidas        gravadas");
    const struct
    {
        const char *name;
        Money ReceiptSums::*member;
    } sums[] = {{"Total", &ReceiptSums::total}, {"Inss", &ReceiptSums::inss}, {"Iss", &ReceiptSums::iss},
                {"Irrf", &ReceiptSums::irrf},   {"Liquido", &ReceiptSums::liquido}};
    for (const auto &s : sums)
        lines << QStringLiteral("  %1 %2 %3")
                     .arg(QLatin1String(s.name), -10)
                     .arg(MoneyFormat::plain(summary.read.*s.member), 15)
                     .arg(MoneyFormat::plain(summary.imported.*s.member), 15);
    if (!summary.skipped.isEmpty()) {
        lines << QString() << QStringLiteral("Linhas ignoradas:");
        for (const SkippedRow &s : summary.skipped)
            lines << QStringLiteral("  %1, linha %2: %3").arg(s.file).arg(s.row).arg(s.reason);
    }
    if (!summary.notes.isEmpty()) {
        lines << QString() << QStringLiteral("Observações:");
        for (const QString &note : summary.notes)
            lines << QStringLiteral("  ") + note;
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace LegacyImport
