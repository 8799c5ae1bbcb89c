#include "backup.h"

#include "collation.h"
#include "database.h"
#include "dberror.h"
#include "privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        fill(temp);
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

} // namespace

QString Backup::unsupportedReason(const Database &db)
{
    if (!db.isServer())
        return {};
    return serverMessage();
}

QString Backup::serverMessage()
{
    return QStringLiteral("Este banco de dados fica num servidor: as cópias de segurança são feitas e restauradas "
                          "no próprio servidor, com pg_dump e pg_restore. Veja a seção \"Vários computadores\" do "
                          "README (/usr/share/doc/zelvarin/README.md).");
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

QString Backup::write(const Database &db, const QString &folder, const QDateTime &when)
{
    if (const QString reason = unsupportedReason(db); !reason.isEmpty())
        throw DbError(reason);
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
}

Backup::Restored Backup::restore(const QString &databasePath, const QString &copyPath, const QDateTime &when)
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
        const QString placed =
            placeNewFile(folder, QFileInfo(databasePath).completeBaseName(), false, [&](const QString &temp) {
                SqliteFile file(temp, SQLITE_OPEN_READWRITE);
                if (!file.opened() || !file.copyFrom(copy))
                    throw fail(QStringLiteral("Não foi possível restaurar a cópia"), file.copyError());
            });
        if (placed.isEmpty() || comparablePath(placed) != comparablePath(databasePath))
            throw fail(QStringLiteral("Não foi possível restaurar a cópia"),
                       QStringLiteral("o arquivo %1 apareceu enquanto isso").arg(native(databasePath)));
        return {};
    }

    SqliteFile current(databasePath, SQLITE_OPEN_READWRITE);
    // The current contents go aside first, page by page as they are, so that
    // even a damaged database is kept.
    const QString stem = QStringLiteral("%1-antes-da-restauracao-%2")
                             .arg(QFileInfo(databasePath).completeBaseName(),
                                  when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    const QString aside = placeNewFile(folder, stem, true, [&](const QString &temp) {
        SqliteFile file(temp, SQLITE_OPEN_READWRITE);
        if (!current.opened() || !file.opened() || !file.copyFrom(current))
            throw DbError(QStringLiteral("O banco de dados atual %1 não pôde ser lido (%2); nada foi alterado. Mova-o "
                                         "para outra pasta e restaure de novo: sem arquivo no lugar, a cópia é posta "
                                         "diretamente.")
                              .arg(native(databasePath), current.opened() ? file.copyError() : current.error()));
        QStringList mode; // one file that needs no journal beside it
        file.column("PRAGMA journal_mode = DELETE", mode);
    });
    if (!current.copyFrom(copy)) {
        const QString why = current.copyError();
        QFile::remove(aside);
        throw fail(QStringLiteral("Não foi possível restaurar a cópia %1").arg(native(copyPath)), why);
    }
    return {aside};
}
