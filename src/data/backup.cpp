#include "backup.h"

#include "collation.h"
#include "database.h"
#include "dberror.h"
#include "privatefile.h"
#include "audit.h"
#include "table.h"
#include "strcon.h"
#include "structurecheck.h"
#include "textcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>

#include <sqlite3.h>

namespace {

constexpr int BusyMs = 10000;

const QString CopyFailure = QStringLiteral("Não foi possível gravar a cópia em %1: %2");

// The tables a copy must have to be one of ours.
const char *const Tables[] = {"tbForn", "tbSec", "tbServicos", "tbControles", "tbRecibos", "tbCod", "tbIR", "tbuser"};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString settingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("copias.conf"));
}

// A connection of SQLite's own, for what the SQL driver does not offer: the
// page-by-page copy between two files, and opening a file strictly read-only.
class SqliteFile
{
public:
    SqliteFile(const QString &path, int flags)
    {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_timeout(m_db, BusyMs);
            Collation::install(m_db); // an index ordered by it is checked with it
        }
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    bool opened() const { return m_rc == SQLITE_OK; }
    sqlite3 *handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("sem memória"); }
    int errorCode() const { return m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_NOMEM; }

    // The first column of every row; false (error() says why) on failure.
    bool column(const char *sql, QStringList &out) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

    // Every row, each column as text; false (error() says why) on failure.
    bool rows(const char *sql, QList<QStringList> &out) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
            out << row;
        }
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

    // Changes when another connection commits (PRAGMA data_version).
    qint64 dataVersion() const
    {
        QStringList out;
        column("PRAGMA data_version", out);
        return out.value(0).toLongLong();
    }

    // Replaces this file's contents with `source`'s in one write transaction;
    // on failure copyError() says why and the file is as it was.
    bool copyFrom(const SqliteFile &source)
    {
        sqlite3_backup *backup = sqlite3_backup_init(m_db, "main", source.m_db, "main");
        if (!backup) {
            m_copyError = error();
            return false;
        }
        const int step = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (step == SQLITE_DONE)
            return true;
        m_copyError = QString::fromUtf8(sqlite3_errstr(step));
        return false;
    }
    QString copyError() const { return m_copyError; }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
    QString m_copyError;
};

// `folder`/`name`, or with "-2", "-3"... when that name is taken.
QString freeName(const QString &folder, const QString &stem, int attempt)
{
    return QDir(folder).filePath(attempt == 0 ? stem + QStringLiteral(".sqlite")
                                              : QStringLiteral("%1-%2.sqlite").arg(stem).arg(attempt + 1));
}

// Builds a file beside `target` with `fill`, then gives it the name `target`
// (or the next free one when `nextFree`). Returns the name it got, or empty
// when `target` was taken and `nextFree` is false.
template<typename Fill>
QString placeNewFile(const QString &folder, const QString &stem, bool nextFree, Fill fill)
{
    const QString first = freeName(folder, stem, 0);
    const QString temp = PrivateFile::createBeside(first, CopyFailure);
    try {
        try {
            fill(temp);
        } catch (const DbError &e) {
            // The engine's own words say neither the file nor, in Portuguese, the cause.
            if (e.kind() != DbError::Kind::Storage)
                throw;
            throw DbError(CopyFailure.arg(native(first), QStringLiteral("disco cheio ou sem permissão na pasta")),
                          DbError::Kind::Storage, e.details());
        }
        PrivateFile::syncToDisk(temp);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = freeName(folder, stem, attempt);
            if (PrivateFile::moveIntoPlace(temp, name, CopyFailure)) {
                PrivateFile::syncToDisk(folder, true);
                return name;
            }
            if (!nextFree)
                break;
        }
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    QFile::remove(temp);
    if (nextFree)
        throw DbError(CopyFailure.arg(native(first), QStringLiteral("nomes esgotados")), DbError::Kind::Storage);
    return {};
}

void makeFolder(const QString &folder)
{
    if (!PrivateFile::makeFolder(folder))
        throw DbError(QStringLiteral("Não foi possível criar a pasta %1").arg(native(folder)), DbError::Kind::Storage);
}

// A snapshot of the database through the program's own connection: one read
// transaction, so other connections may go on writing meanwhile.
void vacuumInto(const Database &db, const QString &file)
{
    QSqlQuery query(db.connection());
    const QString sql = QStringLiteral("VACUUM INTO :file");
    if (!query.prepare(sql))
        throw DbError::fromQuery(query, sql);
    query.bindValue(QStringLiteral(":file"), QFileInfo(file).absoluteFilePath());
    if (!query.exec())
        throw DbError::fromQuery(query, sql);
}

QString databaseName(const QString &databasePath)
{
    return QFileInfo(databasePath).completeBaseName();
}

// The counters and the highest code of each kind.
const struct
{
    const char *counter;
    QList<std::pair<const char *, const char *>> codes; // table, column
} CounterKinds[] = {
    {"Forn", {{"tbForn", "CODIGO"}}},
    {"Sec", {{"tbSec", "COD"}, {"tbControles", "COD"}}},
    {"Rec", {{"tbRecibos", "Cod"}}},
    {"Serv", {{"tbServicos", "Doc"}}},
    {"tbir", {{"tbIR", "Cod"}}},
};

QVariant scalarOf(const Database &db, const QString &sql)
{
    QSqlQuery q(db.connection());
    if (!q.exec(sql))
        throw DbError::fromQuery(q, sql);
    return q.next() ? q.value(0) : QVariant();
}

bool hasTable(const Database &db, const QString &schema, const QString &table)
{
    return scalarOf(db, QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND lower(name) = '%2'")
                            .arg(schema, table.toLower()))
               .toInt()
        > 0;
}

// The copy in `prepared`, brought to the program's structure, given what the
// database kept `aside` had issued: no counter behind a code it issued, its
// audit lines and batches, and the line of this restore.
void settle(const QString &prepared, const QString &aside, const QString &copyPath, const QString &user,
            Backup::Restored &restored)
{
    Database db = Database::openExisting(prepared);
    if (!user.isEmpty())
        db.setUser(user, Role::Administrator);
    if (const QString problem = upgradeStructure(db); !problem.isEmpty())
        throw DbError(QStringLiteral("A cópia %1 não pôde ser posta na estrutura atual: %2 Nada foi alterado.")
                          .arg(native(copyPath), problem));
    for (const QString &table : Dialect::schemaTables()) { // brought up to date, it has every column
        QStringList present;
        for (const auto &column : TableNames::columns(db, table))
            present << column.name.toLower();
        for (const QString &column : Dialect::schemaColumns(table)) {
            if (!present.contains(column.toLower()))
                throw DbError(QStringLiteral("A cópia %1 não tem a coluna %2 da tabela %3. Nada foi alterado.")
                                  .arg(native(copyPath), column, table));
        }
    }
    if (aside.isEmpty()) { // nothing was there before it
        Transaction tx(db);
        Audit::record(db, Audit::CopyRestored, {}, QFileInfo(copyPath).fileName(),
                      QStringLiteral("cópia %1 posta onde não havia banco de dados").arg(native(copyPath)));
        tx.commit();
        return;
    }
    QSqlQuery attach(db.connection());
    attach.prepare(QStringLiteral("ATTACH DATABASE :file AS antes"));
    attach.bindValue(QStringLiteral(":file"), aside);
    if (!attach.exec())
        throw DbError::fromQuery(attach);
    {
        Transaction tx(db);
        for (const auto &kind : CounterKinds) {
            const QString counter = QString::fromLatin1(kind.counter);
            qint64 highest = scalarOf(db, QStringLiteral("SELECT CAST(%1 AS INTEGER) FROM antes.tbCod ORDER BY rowid LIMIT 1")
                                              .arg(counter))
                                 .toLongLong();
            for (const auto &[table, column] : kind.codes) {
                if (hasTable(db, QStringLiteral("antes"), QString::fromLatin1(table)))
                    highest = std::max(highest, scalarOf(db, QStringLiteral("SELECT COALESCE(max(CAST(%1 AS INTEGER)), 0) "
                                                                            "FROM antes.%2")
                                                                 .arg(QLatin1String(column), QLatin1String(table)))
                                                    .toLongLong());
            }
            // The receipts a batch recorded count too (one deleted since, or
            // a counter set back by an earlier restore).
            if (counter == u"Rec" && hasTable(db, QStringLiteral("antes"), QStringLiteral("tbLotes"))) {
                static const QRegularExpression code(QStringLiteral("\\d{6}"));
                QSqlQuery batches(db.connection());
                if (!batches.exec(QStringLiteral("SELECT Recibos FROM antes.tbLotes")))
                    throw DbError::fromQuery(batches);
                while (batches.next()) {
                    for (const auto &m : code.globalMatch(batches.value(0).toString()))
                        highest = std::max(highest, m.captured(0).toLongLong());
                }
            }
            const qint64 copied =
                scalarOf(db, QStringLiteral("SELECT CAST(%1 AS INTEGER) FROM main.tbCod ORDER BY rowid LIMIT 1").arg(counter))
                    .toLongLong();
            if (highest > copied) {
                const QString code = StrCon::padded(QString::number(highest), -6, u'0');
                db.exec(QStringLiteral("UPDATE main.tbCod SET %1 = '%2' WHERE rowid = (SELECT min(rowid) FROM main.tbCod)")
                            .arg(counter, code));
                restored.countersKept << QStringLiteral("%1 %2").arg(counter, code);
            }
        }
        QSqlQuery missing(db.connection());
        const QString lacking = QStringLiteral("SELECT Cod FROM antes.tbRecibos WHERE Cod IS NOT NULL AND Cod NOT IN "
                                               "(SELECT Cod FROM main.tbRecibos WHERE Cod IS NOT NULL) ORDER BY Cod");
        if (!missing.exec(lacking))
            throw DbError::fromQuery(missing, lacking);
        while (missing.next())
            restored.missingReceipts << missing.value(0).toString();
        missing.finish();
        // The trail never goes back: the lines written after the copy stay.
        if (hasTable(db, QStringLiteral("antes"), QStringLiteral("tbAuditoria")))
            db.exec(QStringLiteral(
                "INSERT INTO main.tbAuditoria (Quando, Usuario, Estacao, Acao, Tabela, Registro, Detalhe) "
                "SELECT a.Quando, a.Usuario, a.Estacao, a.Acao, a.Tabela, a.Registro, a.Detalhe FROM antes.tbAuditoria a "
                "WHERE NOT EXISTS (SELECT 1 FROM main.tbAuditoria m WHERE m.Quando IS a.Quando AND m.Usuario IS "
                "a.Usuario AND m.Estacao IS a.Estacao AND m.Acao IS a.Acao AND m.Tabela IS a.Tabela AND m.Registro IS "
                "a.Registro AND m.Detalhe IS a.Detalhe) ORDER BY a.Cod"));
        if (hasTable(db, QStringLiteral("antes"), QStringLiteral("tbLotes")))
            db.exec(QStringLiteral("INSERT OR IGNORE INTO main.tbLotes (Impressao, Secretaria, Tipo, Quando, Usuario, "
                                   "Recibos) SELECT Impressao, Secretaria, Tipo, Quando, Usuario, Recibos FROM antes.tbLotes"));
        QStringList detail{QStringLiteral("cópia %1 de %2").arg(native(copyPath),
                                                                 QFileInfo(copyPath).lastModified().toString(
                                                                     QStringLiteral("dd/MM/yyyy HH:mm:ss"))),
                           QStringLiteral("banco anterior guardado em %1").arg(native(aside))};
        if (!restored.missingReceipts.isEmpty())
            detail << QStringLiteral("a cópia não tem os recibos %1").arg(StrCon::CodeRanges(restored.missingReceipts));
        if (!restored.countersKept.isEmpty())
            detail << QStringLiteral("contadores mantidos: %1").arg(restored.countersKept.join(QStringLiteral(", ")));
        Audit::record(db, Audit::CopyRestored, {}, QFileInfo(copyPath).fileName(), detail.join(QStringLiteral("; ")));
        tx.commit();
    }
    db.exec(QStringLiteral("DETACH DATABASE antes"));
}

} // namespace

QString Backup::describe(const Restored &restored)
{
    QStringList lines;
    if (!restored.keptAside.isEmpty())
        lines << QStringLiteral("Banco de dados anterior guardado em %1").arg(native(restored.keptAside));
    if (!restored.missingReceipts.isEmpty())
        lines << QStringLiteral("A cópia não tem %1 recibo(s) que o banco anterior tinha: %2. Eles continuam no banco "
                                "guardado.")
                     .arg(restored.missingReceipts.size())
                     .arg(StrCon::CodeRanges(restored.missingReceipts));
    if (!restored.countersKept.isEmpty())
        lines << QStringLiteral("Para que nenhum código se repita, os contadores continuam de onde estavam: %1.")
                     .arg(restored.countersKept.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

QString Backup::unsupportedReason(const Database &db)
{
    if (db.dialect().isFile())
        return {};
    return serverMessage();
}

QString Backup::serverMessage()
{
    return QStringLiteral("Este banco de dados fica num servidor: as cópias de segurança são feitas no próprio "
                          "servidor com zelvarin-cli backup (o pg_dump do servidor) e restauradas com zelvarin-cli "
                          "restore, nunca com o pg_restore direto. Veja a seção \"Vários computadores\" do README "
                          "(/usr/share/doc/zelvarin/README.md).");
}

QString Backup::defaultFolder(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Backups"));
}

QString Backup::folder(const QString &databasePath)
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    const QString chosen = settings.value(QStringLiteral("Pasta")).toString().trimmed();
    return chosen.isEmpty() ? defaultFolder(databasePath) : QDir::cleanPath(chosen);
}

void Backup::setFolder(const QString &folder)
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Pasta"), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    settings.sync();
}

QString Backup::write(const Database &db, const QString &folder, const QDateTime &when, MissingFolder missing)
{
    if (const QString reason = unsupportedReason(db); !reason.isEmpty())
        throw DbError(reason);
    if (missing == MissingFolder::Refuse && !QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("A pasta %1 não existe (um disco ou uma pasta da rede não montados?); nada foi "
                                     "gravado.")
                          .arg(native(folder)),
                      DbError::Kind::Storage);
    makeFolder(folder);
    const QString stem = databaseName(db.path()) + u'-' + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    return placeNewFile(folder, stem, true, [&](const QString &temp) { vacuumInto(db, temp); });
}

QString Backup::writeDaily(const Database &db, const QString &folder, const QDate &day)
{
    if (const QString reason = unsupportedReason(db); !reason.isEmpty())
        throw DbError(reason);
    const QString stem = databaseName(db.path()) + u'-' + day.toString(QStringLiteral("yyyy-MM-dd"));
    if (QFileInfo::exists(freeName(folder, stem, 0)))
        return {};
    // Only the default folder is made; a chosen one that is missing is a
    // pendrive or network folder not there today, and a folder made in its
    // place would keep the copies on this disk.
    if (QDir::cleanPath(folder) == QDir::cleanPath(defaultFolder(db.path())))
        makeFolder(folder);
    else if (!QFileInfo(folder).isDir())
        throw DbError(QStringLiteral("A pasta das cópias de segurança %1 não foi encontrada (um pendrive ou uma pasta "
                                     "da rede desconectados?).")
                          .arg(native(folder)),
                      DbError::Kind::Storage);
    const QString path = placeNewFile(folder, stem, false, [&](const QString &temp) { vacuumInto(db, temp); });
    if (!path.isEmpty())
        rotate(folder, databaseName(db.path()));
    return path;
}

QStringList Backup::keepNewest(const QString &folder, const QString &databaseName, int count)
{
    const QRegularExpression asked(QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(?:-(\\d+))?\\.sqlite$")
                                       .arg(QRegularExpression::escape(databaseName)));
    struct Copy
    {
        QString stamp;
        int number; // "-2", "-3"... for copies made in the same second
        QString name;
    };
    QList<Copy> copies;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = asked.match(name);
        if (m.hasMatch())
            copies.append({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), name});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number); // newest first
    });
    QStringList removed;
    for (qsizetype i = std::max(0, count); i < copies.size(); ++i) {
        if (QFile::remove(QDir(folder).filePath(copies[i].name)))
            removed << copies[i].name;
    }
    return removed;
}

QStringList Backup::rotate(const QString &folder, const QString &databaseName)
{
    const QRegularExpression daily(QStringLiteral("^%1-(\\d{4})-(\\d{2})-(\\d{2})\\.sqlite$")
                                       .arg(QRegularExpression::escape(databaseName)));
    QMap<QDate, QString> copies; // by day, oldest first
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = daily.match(name);
        if (!m.hasMatch())
            continue;
        const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (day.isValid())
            copies.insert(day, name);
    }
    QSet<QString> kept;
    QSet<int> months;
    int days = 0;
    for (auto it = copies.constEnd(); it != copies.constBegin();) {
        --it;
        const int month = it.key().year() * 12 + it.key().month();
        if (days++ < DaysKept)
            kept.insert(it.value());
        if (!months.contains(month) && months.size() < MonthsKept) {
            months.insert(month);
            kept.insert(it.value()); // the newest of its month
        }
    }
    QStringList removed;
    for (const QString &name : copies) {
        if (!kept.contains(name) && QFile::remove(QDir(folder).filePath(name)))
            removed << name;
    }
    return removed;
}

namespace {
// A copy holds what the program makes and nothing else: each table with the
// schema's columns (an older copy may lack those the structure check adds),
// the program's indexes and the audit trail's guard. A copy with other
// tables, views or triggers, or other columns, would break every command
// after it, or run someone else's code at each change.
void checkShape(const SqliteFile &copy, const QString &shown)
{
    auto refuse = [&](const QString &what) {
        return DbError(QStringLiteral("O arquivo %1 não é uma cópia do banco de dados de recibos: %2. Nada foi alterado.")
                           .arg(shown, TextCheck::quoted(what)));
    };
    QList<QStringList> objects;
    if (!copy.rows("SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master", objects))
        throw DbError(QStringLiteral("A cópia %1 não pode ser lida: %2").arg(shown, copy.error()));
    const QStringList tables = Dialect::schemaTables();
    const QStringList indexes = Dialect::schemaIndexes();
    QStringList guard;
    for (QString statement : Dialect::of(Engine::SQLite).auditGuard())
        guard << statement.replace(QStringLiteral("IF NOT EXISTS "), QString());
    const QStringList upgradable = upgradableColumns();
    for (const QStringList &o : std::as_const(objects)) {
        const QString &type = o[0];
        const QString &name = o[1];
        if (type == u"table") {
            if (name.startsWith(u"sqlite_", Qt::CaseInsensitive))
                continue; // the engine's own (autoincrement, statistics)
            if (!tables.contains(name, Qt::CaseInsensitive))
                throw refuse(QStringLiteral("tem a tabela %1, que o programa não cria").arg(name));
            QList<QStringList> info;
            copy.rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QString(name).replace(u'\'', QStringLiteral("''"))).toUtf8().constData(), info);
            QStringList present;
            for (const QStringList &column : std::as_const(info))
                present << column.value(0).toLower();
            const QStringList expected = Dialect::schemaColumns(name);
            for (const QString &column : present) {
                if (!expected.contains(column, Qt::CaseInsensitive))
                    throw refuse(QStringLiteral("a tabela %1 tem a coluna %2, que o programa não cria").arg(name, column));
            }
            for (const QString &column : expected) {
                const QString key = Dialect::declaredSpelling(name) + u'.' + column;
                if (!present.contains(column.toLower()) && !upgradable.contains(key, Qt::CaseInsensitive))
                    throw refuse(QStringLiteral("falta a coluna %1 na tabela %2").arg(column, name));
            }
        } else if (type == u"index") {
            if (!name.startsWith(u"sqlite_autoindex_", Qt::CaseInsensitive) && !indexes.contains(name, Qt::CaseInsensitive))
                throw refuse(QStringLiteral("tem o índice %1, que o programa não cria").arg(name));
        } else if (type == u"trigger") {
            if (!guard.contains(o[3]))
                throw refuse(QStringLiteral("tem o gatilho %1, que o programa não cria").arg(name));
        } else {
            throw refuse(QStringLiteral("tem %1 %2, que o programa não cria").arg(type == u"view" ? QStringLiteral("a visão") : type, name));
        }
    }
}
// The program's own tables as init makes them, in memory.
bool makeReference(const SqliteFile &reference)
{
    QFile file(QStringLiteral(":/zelvarin/schema.sql"));
    if (!reference.opened() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype comment = line.indexOf(QStringLiteral("--"));
        text += (comment >= 0 ? line.left(comment) : line) + u'\n';
    }
    for (const QString &statement : text.split(u';')) {
        if (!statement.trimmed().isEmpty()
            && sqlite3_exec(reference.handle(), statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

QString escaped(const QString &name)
{
    return QString(name).replace(u'\'', QStringLiteral("''"));
}

// A declared type by its kind: VARCHAR(14) and VARCHAR(18) are both text of a
// width (a file made before a column was widened keeps the old one).
QString typeKind(const QString &type)
{
    return type.section(u'(', 0, 0).simplified().toUpper();
}

// What a copy must hold beyond the names: each table's columns with their
// declared types and keys, no constraint, generated column or unique index
// the program does not make (every issue would fail on them afterwards),
// the counters' row, amounts that are numbers, and an administrator.
void checkDefinitions(const SqliteFile &copy, const QString &shown)
{
    auto refuse = [&](const QString &what) {
        return DbError(QStringLiteral("O arquivo %1 não é uma cópia do banco de dados de recibos como o programa o "
                                      "cria: %2. Nada foi alterado.")
                           .arg(shown, what));
    };
    const SqliteFile reference(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!makeReference(reference))
        throw DbError(QStringLiteral("Esquema do banco de dados não encontrado"));
    const QString xinfo = QStringLiteral("SELECT lower(name), type, \"notnull\", pk, hidden FROM pragma_table_xinfo('%1')");
    const QString tableSql = QStringLiteral("SELECT upper(sql) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower('%1')");
    const QString uniqueIndexes = QStringLiteral("SELECT count(*) FROM pragma_index_list('%1') WHERE \"unique\" = 1");
    for (const QString &table : Dialect::schemaTables()) {
        QStringList exists;
        copy.column(tableSql.arg(escaped(table)).toUtf8().constData(), exists);
        if (exists.isEmpty())
            continue; // a table a later version added: made by the upgrade
        QStringList made;
        reference.column(tableSql.arg(escaped(table)).toUtf8().constData(), made);
        const QString sql = exists.value(0);
        for (const char *clause : {"CHECK", "WITHOUT ROWID", "REFERENCES", "GENERATED", " AS ("}) {
            if (sql.contains(QLatin1String(clause)) && !made.value(0).contains(QLatin1String(clause)))
                throw refuse(QStringLiteral("a tabela %1 tem %2, que o programa não cria").arg(table, QLatin1String(clause).trimmed()));
        }
        QList<QStringList> theirs;
        QList<QStringList> ours;
        copy.rows(xinfo.arg(escaped(table)).toUtf8().constData(), theirs);
        reference.rows(xinfo.arg(escaped(table)).toUtf8().constData(), ours);
        QHash<QString, QStringList> byName;
        for (const QStringList &c : std::as_const(ours))
            byName.insert(c[0], c);
        for (const QStringList &c : std::as_const(theirs)) {
            const QStringList want = byName.value(c[0]);
            if (want.isEmpty())
                continue; // checkShape named it
            if (c[4] != u"0")
                throw refuse(QStringLiteral("a coluna %1 da tabela %2 é calculada").arg(c[0], table));
            if (typeKind(c[1]) != typeKind(want[1]))
                throw refuse(QStringLiteral("a coluna %1 da tabela %2 é %3, e o programa a cria %4")
                                 .arg(c[0], table, c[1].isEmpty() ? QStringLiteral("sem tipo") : c[1], want[1]));
            if (c[3] != want[3])
                throw refuse(want[3] == u"0" ? QStringLiteral("a coluna %1 da tabela %2 é chave, e o programa não a faz chave").arg(c[0], table)
                                             : QStringLiteral("a coluna %1 da tabela %2 não é a chave da tabela").arg(c[0], table));
            if (c[2] != u"0" && want[2] == u"0")
                throw refuse(QStringLiteral("a coluna %1 da tabela %2 não aceita vazio (NOT NULL)").arg(c[0], table));
        }
        QStringList theirUnique;
        QStringList ourUnique;
        copy.column(uniqueIndexes.arg(escaped(table)).toUtf8().constData(), theirUnique);
        reference.column(uniqueIndexes.arg(escaped(table)).toUtf8().constData(), ourUnique);
        if (theirUnique.value(0).toInt() > ourUnique.value(0).toInt())
            throw refuse(QStringLiteral("a tabela %1 tem um índice ou restrição UNIQUE que o programa não cria").arg(table));
    }

    QStringList counters;
    copy.column("SELECT count(*) FROM tbCod", counters);
    if (counters.value(0).toInt() < 1)
        throw refuse(QStringLiteral("a tabela tbCod, dos contadores, está vazia"));
    // An empty amount is taken (an old installation's blank field); a text
    // or an infinity is no amount at all.
    for (const char *column : {"Total", "Inss", "Iss", "Irrf", "Liquido", "SestSenat", "Encargos", "BaseIR"}) {
        QList<QStringList> bad;
        copy.rows(QStringLiteral("SELECT Cod, quote(%1) FROM tbRecibos WHERE typeof(%1) NOT IN ('integer', 'real', "
                                 "'null') OR abs(%1) > 1e300 LIMIT 1")
                      .arg(QLatin1String(column))
                      .toUtf8()
                      .constData(),
                  bad);
        if (!bad.isEmpty())
            throw refuse(QStringLiteral("o recibo %1 tem %2 %3, que não é um valor")
                             .arg(bad[0].value(0), QLatin1String(column), bad[0].value(1)));
    }
    QList<QStringList> roles;
    copy.rows("SELECT name FROM pragma_table_info('tbuser') WHERE lower(name) = 'perfil'", roles);
    QStringList administrators;
    copy.column(roles.isEmpty() ? "SELECT count(*) FROM tbuser"
                                : "SELECT count(*) FROM tbuser WHERE upper(trim(COALESCE(Perfil, ''))) <> 'OPERADOR'",
                administrators);
    if (administrators.value(0).toInt() < 1)
        throw refuse(QStringLiteral("não há nenhum administrador em tbuser (o escritório ficaria sem quem administre)"));
}

} // namespace

void Backup::check(const QString &copyPath)
{
    const QString shown = native(copyPath);
    if (!QFileInfo(copyPath).isFile())
        throw DbError(QStringLiteral("A cópia %1 não foi encontrada.").arg(shown));
    const SqliteFile copy(copyPath, SQLITE_OPEN_READONLY);
    QStringList integrity;
    if (!copy.opened() || !copy.column("PRAGMA integrity_check", integrity)) {
        if (copy.errorCode() == SQLITE_NOTADB)
            throw DbError(QStringLiteral("O arquivo %1 não é uma cópia do banco de dados.").arg(shown));
        throw DbError(QStringLiteral("A cópia %1 está danificada ou não pode ser lida: %2").arg(shown, copy.error()));
    }
    if (integrity != QStringList{QStringLiteral("ok")})
        throw DbError(QStringLiteral("A cópia %1 está danificada (verificação de integridade: %2).")
                          .arg(shown, integrity.mid(0, 3).join(QStringLiteral("; "))));
    QStringList tables;
    if (!copy.column("SELECT name FROM sqlite_master WHERE type = 'table'", tables))
        throw DbError(QStringLiteral("A cópia %1 não pode ser lida: %2").arg(shown, copy.error()));
    QStringList missing;
    for (const char *table : Tables) {
        if (!tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            missing << QString::fromLatin1(table);
    }
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("O arquivo %1 não é uma cópia do banco de dados de recibos: faltam as tabelas %2.")
                          .arg(shown, missing.join(QStringLiteral(", "))));
    checkShape(copy, shown);
    checkDefinitions(copy, shown);
}

Backup::Restored Backup::restore(const QString &databasePath, const QString &copyPath, const QDateTime &when,
                                 const QString &user)
{
    const QString target = comparablePath(databasePath);
    const QString copyFile = comparablePath(copyPath);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        if (copyFile == target + QString::fromLatin1(suffix))
            throw DbError(QStringLiteral("A cópia escolhida é o próprio banco de dados; nada foi alterado."));
    }
    check(copyPath);
    const SqliteFile copy(copyPath, SQLITE_OPEN_READONLY);
    const QString folder = QFileInfo(databasePath).absolutePath();
    auto fail = [&](const QString &what, const QString &why) {
        return DbError(QStringLiteral("%1: %2. Nada foi alterado.").arg(what, why));
    };

    if (!QFileInfo::exists(databasePath)) {
        makeFolder(folder);
        Restored restored;
        const QString placed =
            placeNewFile(folder, QFileInfo(databasePath).completeBaseName(), false, [&](const QString &temp) {
                {
                    SqliteFile file(temp, SQLITE_OPEN_READWRITE);
                    if (!file.opened() || !file.copyFrom(copy))
                        throw fail(QStringLiteral("Não foi possível restaurar a cópia"), file.copyError());
                }
                try {
                    settle(temp, {}, copyPath, user, restored);
                } catch (...) {
                    QFile::remove(temp + QStringLiteral("-wal"));
                    QFile::remove(temp + QStringLiteral("-shm"));
                    throw;
                }
                SqliteFile file(temp, SQLITE_OPEN_READWRITE);
                QStringList mode;
                file.column("PRAGMA journal_mode = DELETE", mode);
            });
        if (placed.isEmpty() || comparablePath(placed) != comparablePath(databasePath))
            throw fail(QStringLiteral("Não foi possível restaurar a cópia"),
                       QStringLiteral("o arquivo %1 apareceu enquanto isso").arg(native(databasePath)));
        return restored;
    }

    SqliteFile current(databasePath, SQLITE_OPEN_READWRITE);
    const QString stem = QStringLiteral("%1-antes-da-restauracao-%2")
                             .arg(QFileInfo(databasePath).completeBaseName(),
                                  when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    for (int attempt = 0;; ++attempt) {
        const qint64 version = current.dataVersion();
        // The current contents go aside first, page by page as they are, so
        // that even a damaged database is kept.
        const QString aside = placeNewFile(folder, stem, true, [&](const QString &temp) {
            SqliteFile file(temp, SQLITE_OPEN_READWRITE);
            if (!current.opened() || !file.opened() || !file.copyFrom(current))
                throw DbError(QStringLiteral("O banco de dados atual %1 não pôde ser lido (%2); nada foi alterado. "
                                             "Mova-o para outra pasta e restaure de novo: sem arquivo no lugar, a "
                                             "cópia é posta diretamente.")
                                  .arg(native(databasePath), current.opened() ? file.copyError() : current.error()));
            QStringList mode; // one file that needs no journal beside it
            file.column("PRAGMA journal_mode = DELETE", mode);
        });
        // The copy is prepared beside the database: the counters, the audit
        // trail and the batches of the database kept aside carried into it.
        const QString prepared = PrivateFile::createBeside(databasePath, CopyFailure);
        auto removePrepared = [&] {
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(prepared + QString::fromLatin1(suffix));
        };
        Restored restored{aside, {}, {}};
        try {
            {
                SqliteFile file(prepared, SQLITE_OPEN_READWRITE);
                if (!file.opened() || !file.copyFrom(copy))
                    throw fail(QStringLiteral("Não foi possível restaurar a cópia %1").arg(native(copyPath)),
                               file.copyError());
            }
            settle(prepared, aside, copyPath, user, restored);
            SqliteFile ready(prepared, SQLITE_OPEN_READWRITE);
            QStringList mode;
            ready.column("PRAGMA journal_mode = DELETE", mode);
            if (current.dataVersion() != version) {
                // Another program stored something meanwhile: its codes
                // must be counted too.
                removePrepared();
                QFile::remove(aside);
                if (attempt < 3)
                    continue;
                throw DbError(QStringLiteral("O banco de dados está sendo alterado por outro programa; feche os outros "
                                             "programas e restaure de novo. Nada foi alterado."),
                              DbError::Kind::Busy);
            }
            if (!current.copyFrom(ready)) {
                const QString why = current.copyError();
                throw fail(QStringLiteral("Não foi possível restaurar a cópia %1").arg(native(copyPath)), why);
            }
        } catch (...) {
            removePrepared();
            if (QFileInfo::exists(aside))
                QFile::remove(aside);
            throw;
        }
        removePrepared();
        return restored;
    }
}
