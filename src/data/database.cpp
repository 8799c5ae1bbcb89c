#include "database.h"

#include "audit.h"

#include "collation.h"
#include "digits.h"

#include "dberror.h"
#include "databasecontents.h"
#include "passwordhash.h"
#include "privatefile.h"
#include "sqliteraw.h"
#include "query.h"
#include "structurecheck.h"
#include "table.h"

#include <QAtomicInt>
#include <algorithm>
#include <QHash>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>
#include <QRegularExpression>


namespace {

constexpr int DefaultBusyMs = 10000;

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("zelvarin-%1").arg(counter.fetchAndAddRelaxed(1));
}

QStringList schemaStatements()
{
    QFile file(QStringLiteral(":/zelvarin/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Esquema do banco de dados não encontrado"));
    QString text;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const int comment = line.indexOf(QStringLiteral("--"));
        text += (comment >= 0 ? line.left(comment) : line) + u'\n';
    }
    QStringList out;
    for (const QString &statement : text.split(u';')) {
        if (!statement.trimmed().isEmpty())
            out << statement.trimmed();
    }
    return out;
}

} // namespace

QString Database::aliasFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("aliases.conf"));
}

Database::Location Database::locateAlias(const QString &alias)
{
    QFile file(aliasFilePath());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(u'#'))
                continue;
            const int eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed().compare(alias, Qt::CaseInsensitive) == 0) {
                const QString path = line.mid(eq + 1).trimmed();
                if (isServerAddress(path))
                    return {path, true};
                if (!path.isEmpty())
                    return {QDir::cleanPath(QDir::fromNativeSeparators(path)), true};
            }
        }
    }
    return {QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                .filePath(alias + QStringLiteral(".sqlite")),
            false};
}

namespace {

// The file behind a connection's database name (a path or a file: URI).
QString connectionFile(const QSqlDatabase &db)
{
    if (db.driverName() != QStringLiteral("QSQLITE"))
        return {};
    const QString name = db.databaseName();
    if (name.startsWith(QStringLiteral("file:"))) {
        const QString withoutQuery = name.left(name.indexOf(u'?') < 0 ? name.size() : name.indexOf(u'?'));
        return QUrl(withoutQuery).toLocalFile();
    }
    return name == QStringLiteral(":memory:") ? QString() : name;
}

QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

const QString CreateFailure = QStringLiteral("Não foi possível criar o banco de dados em %1: %2");

DbError alreadyExists(const QString &path)
{
    return DbError(QStringLiteral("O arquivo %1 já existe; nada foi alterado.").arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString Database::shownAddress(const QString &address)
{
    if (!isServerAddress(address))
        return address;
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) // its parts cannot be told apart: none of it is shown
        return address.trimmed().section(QStringLiteral("://"), 0, 0) + QStringLiteral("://…");
    url.setPassword({});
    QUrlQuery query(url);
    QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    for (auto &[key, value] : items) {
        if (key.contains(QStringLiteral("pass"), Qt::CaseInsensitive) || value.contains(u';')
            || value.contains(QStringLiteral("password"), Qt::CaseInsensitive) || value.contains(u'='))
            value = QStringLiteral("****");
    }
    query.setQueryItems(items);
    url.setQuery(query);
    return url.toString(QUrl::RemovePassword);
}

bool Database::isServerAddress(const QString &location)
{
    const QString l = location.trimmed();
    return l.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive)
        || l.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

QString Database::absoluteLocation(const QString &location)
{
    return isServerAddress(location) ? location.trimmed() : QDir::current().absoluteFilePath(location);
}

bool Database::isDatabaseFile(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString target = comparablePath(path);
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QString file = connectionFile(QSqlDatabase::database(name, false));
        if (file.isEmpty())
            continue;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            if (comparablePath(file + QString::fromLatin1(suffix)) == target)
                return true;
        }
    }
    return false;
}

namespace {
DbError noTables(const QString &address)
{
    return DbError(QStringLiteral("O banco de dados %1 não tem as tabelas do programa; crie-as com "
                                  "\"zelvarin-cli init --database %1\".").arg(Database::shownAddress(address)));
}
} // namespace

Database Database::openOrCreate(const QString &path)
{
    if (isServerAddress(path)) {
        Database db(path, Mode::Bare);
        if (!db.hasTables()) {
            Transaction tx(db);
            db.lockKey(QStringLiteral("zelvarin-schema")); // two workstations starting at once
            if (!db.hasTables())
                db.createTables();
            tx.commit();
        }
        db.checkRights();
        return db;
    }
    if (!QFileInfo::exists(path)) {
        try {
            return create(path);
        } catch (const DbError &) {
            if (!QFileInfo::exists(path)) // not another program's new file
                throw;
        }
    }
    return Database(path, Mode::Open);
}

Database Database::openReadOnly(const QString &path)
{
    if (isServerAddress(path)) {
        Database db(path, Mode::ReadOnly);
        if (!db.hasTables())
            throw noTables(path);
        db.checkRights(false);
        return db;
    }
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("Banco de dados não encontrado: %1").arg(QDir::toNativeSeparators(path)));
    return Database(path, Mode::ReadOnly);
}

Database Database::openExisting(const QString &path)
{
    if (isServerAddress(path)) {
        Database db(path, Mode::Open);
        if (!db.hasTables())
            throw noTables(path);
        db.checkRights();
        return db;
    }
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("Banco de dados não encontrado: %1").arg(QDir::toNativeSeparators(path)));
    return Database(path, Mode::Open);
}

Database Database::connect(const QString &address)
{
    if (!isServerAddress(address))
        throw DbError(QStringLiteral("%1 não é um endereço postgresql://").arg(shownAddress(address)));
    return Database(address, Mode::Bare);
}

Database Database::create(const QString &path)
{
    if (isServerAddress(path)) {
        Database db(path, Mode::Bare);
        Transaction tx(db);
        db.lockKey(QStringLiteral("zelvarin-schema"));
        if (db.hasTables())
            throw DbError(QStringLiteral("O banco de dados %1 já contém as tabelas do programa; nada foi alterado.")
                              .arg(shownAddress(path)));
        db.createTables();
        tx.commit();
        return db;
    }
    if (QFileInfo::exists(path))
        throw alreadyExists(path);
    const QString dir = QFileInfo(path).absolutePath();
    if (!PrivateFile::makeFolder(dir))
        throw DbError(QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(dir)));
    const QString temp = PrivateFile::createBeside(QFileInfo(path).absoluteFilePath(), CreateFailure);
    try {
        Database(temp, Mode::Build).close();
        PrivateFile::syncToDisk(temp);
        if (!PrivateFile::moveIntoPlace(temp, path, CreateFailure))
            throw alreadyExists(path);
        PrivateFile::syncToDisk(dir, true);
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        throw;
    }
    return Database(path, Mode::Open);
}

QString Database::station()
{
    return QSysInfo::machineHostName();
}

namespace {
QString systemUser()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name.isEmpty() ? QStringLiteral("sistema") : name;
}
} // namespace

Database::Database(QString path, Mode mode)
    : m_connection(nextConnectionName()), m_path(std::move(path)), m_user{systemUser(), Role::Administrator, {}, {}}
{
    if (isServerAddress(m_path))
        openServer(mode);
    else
        openFile(mode);
}

namespace {
[[noreturn]] void failOpen(QString &connection, const QString &where, const QSqlError &error, bool server = false)
{
    QSqlDatabase::removeDatabase(connection);
    connection.clear();
    const DbError cause = DbError::fromSql(error);
    if (server)
        throw DbError(QStringLiteral("%1 %2.").arg(Database::NoConnectionMessage, where), cause.kind(), cause.details());
    throw DbError(QStringLiteral("Não foi possível abrir o banco de dados %1.").arg(where), cause.kind(),
                  cause.details());
}
} // namespace

void Database::openFile(Mode mode)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // mode=rw: a file that vanished is an error, never a new empty database.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (mode == Mode::ReadOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(DefaultBusyMs));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            failOpen(m_connection, QDir::toNativeSeparators(m_path), error);
        }
        Collation::install(db);
        Digits::install(SqliteRaw::handleOf(db));
    }
    try {
        // WAL with FULL sync: a post is on disk when it returns, and a reader
        // never blocks the writer. A file being built keeps the plain journal,
        // so that it is one file when it takes its place.
        if (mode == Mode::Open)
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (mode != Mode::ReadOnly)
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
        if (mode == Mode::Build) {
            Transaction tx(*this);
            createTables();
            tx.commit();
        }
    } catch (...) {
        close();
        throw;
    }
}

void Database::openServer(Mode mode)
{
    m_engine = Engine::PostgreSQL;
    const QUrl url(m_path.trimmed(), QUrl::StrictMode);
    // A refused address is shown without what could be a password.
    auto refuse = [this](const QString &why) {
        m_connection.clear();
        throw DbError(QStringLiteral("Endereço de banco de dados inválido: %1\n%2").arg(shownAddress(m_path), why));
    };
    if (!url.isValid())
        refuse(QStringLiteral("O endereço não é um endereço postgresql://[usuário@][servidor][:porta]/banco válido."));
    // Passwords stay out of the alias file and command lines: libpq reads
    // them from ~/.pgpass (or PGPASSFILE). An item whose value holds ';'
    // would carry another item (a password among them) into the connection.
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const auto passwordItem = [](const auto &item) {
        return item.first.contains(QStringLiteral("password"), Qt::CaseInsensitive)
            || item.second.contains(QStringLiteral("password"), Qt::CaseInsensitive) || item.second.contains(u';')
            || item.first.contains(u';');
    };
    if (!url.password().isEmpty() || std::any_of(items.cbegin(), items.cend(), passwordItem))
        refuse(QStringLiteral("A senha não vai no endereço; guarde-a no arquivo ~/.pgpass (ou em PGPASSFILE)."));
    const QString name = url.path().mid(1);
    if (name.isEmpty() || name.contains(u'/'))
        refuse(QStringLiteral("Falta o nome do banco de dados: postgresql://[usuário@][servidor][:porta]/banco"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        refuse(QStringLiteral("O driver PostgreSQL do Qt (libqt6sql6-psql) não está instalado."));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
        db.setDatabaseName(name);
        db.setUserName(url.userName());
        db.setHostName(url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        QStringList options;
        bool timeout = false;
        for (const auto &[key, value] : items) {
            if (key == QStringLiteral("host"))
                db.setHostName(value);
            else
                options << key + u'=' + value;
            timeout = timeout || key == QStringLiteral("connect_timeout");
        }
        if (!timeout)
            options << QStringLiteral("connect_timeout=10");
        db.setConnectOptions(options.join(u';'));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            failOpen(m_connection, shownAddress(m_path), error, true);
        }
    }
    m_readOnly = mode == Mode::ReadOnly;
    try {
        setUpSession();
    } catch (...) {
        close();
        throw;
    }
}

void Database::setUpSession() const
{
    exec(QStringLiteral("SET client_min_messages = warning"));
    setBusyTimeout(m_busyMs);
    if (m_readOnly)
        exec(QStringLiteral("SET default_transaction_read_only = on"));
}

const QString Database::NoConnectionMessage = QStringLiteral("Sem conexão com o servidor do banco de dados");

namespace {
bool connectionLost(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QStringLiteral("08")) || state == QStringLiteral("57P01") || state == QStringLiteral("57P02")
        || state == QStringLiteral("57P03"))
        return true;
    static const char *const said[] = {"server closed the connection", "no connection to the server",
                                       "terminating connection", "could not send data to server",
                                       "could not receive data from server", "connection not open",
                                       "connection to server", "SSL connection has been closed"};
    const QString text = error.driverText() + u' ' + error.databaseText();
    for (const char *s : said) {
        if (text.contains(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

bool Database::reconnectAfter(const QSqlError &error) const
{
    if (m_engine != Engine::PostgreSQL || m_connection.isEmpty())
        return false;
    bool lost = connectionLost(error);
    if (!lost && error.nativeErrorCode().isEmpty() && !Transaction::active(*this)) {
        QSqlQuery probe(connection());
        lost = !probe.exec(QStringLiteral("SELECT 1"));
    }
    if (!lost)
        return false;
    const QString cause = error.text().trimmed();
    if (Transaction::active(*this))
        throw DbError(NoConnectionMessage + QStringLiteral(". Nada desta operação foi gravado; tente de novo."),
                      DbError::Kind::Other, cause);
    const QString fresh = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_connection, fresh);
        if (!db.open()) {
            const QString why = db.lastError().text().trimmed();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(fresh);
            throw DbError(NoConnectionMessage + u'.', DbError::Kind::Other,
                          shownAddress(m_path) + u'\n' + why + u'\n' + cause);
        }
        QSqlDatabase old = connection();
        old.close();
    }
    m_lostConnections << m_connection;
    m_connection = fresh;
    ++m_generation;
    setUpSession();
    return true;
}

bool Database::prepare(QSqlQuery &query, const QString &sql) const
{
    if (query.prepare(sql))
        return true;
    if (!reconnectAfter(query.lastError()))
        return false;
    const bool forwardOnly = query.isForwardOnly();
    query = QSqlQuery(connection());
    query.setForwardOnly(forwardOnly);
    return query.prepare(sql);
}

bool Database::run(QSqlQuery &query, const QString &text) const
{
    if (text.isEmpty() ? query.exec() : query.exec(text))
        return true;
    const QSqlError error = query.lastError();
    // A statement prepared before the connection was opened again is not
    // known to the new one: prepared anew, it runs as it would have.
    const bool unknownStatement = m_engine == Engine::PostgreSQL && error.nativeErrorCode() == QStringLiteral("26000");
    if (!unknownStatement && !reconnectAfter(error))
        return false;
    const bool forwardOnly = query.isForwardOnly();
    if (!text.isEmpty()) {
        query = QSqlQuery(connection());
        query.setForwardOnly(forwardOnly);
        return query.exec(text);
    }
    const QString sql = query.lastQuery();
    const QVariantList values = query.boundValues();
    query = QSqlQuery(connection());
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return query.exec();
}

void Database::close()
{
    for (const QString &lost : std::as_const(m_lostConnections))
        QSqlDatabase::removeDatabase(lost);
    m_lostConnections.clear();
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

Database::Database(Database &&other) noexcept
    : m_connection(std::exchange(other.m_connection, {})),
      m_lostConnections(std::exchange(other.m_lostConnections, {})), m_path(std::move(other.m_path)),
      m_engine(other.m_engine), m_user(std::move(other.m_user)), m_readOnly(other.m_readOnly),
      m_busyMs(other.m_busyMs), m_generation(other.m_generation)
{
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        this->~Database();
        m_connection = std::exchange(other.m_connection, {});
        m_lostConnections = std::exchange(other.m_lostConnections, {});
        m_path = std::move(other.m_path);
        m_engine = other.m_engine;
        m_user = std::move(other.m_user);
        m_readOnly = other.m_readOnly;
        m_busyMs = other.m_busyMs;
        m_generation = other.m_generation;
    }
    return *this;
}

Database::~Database()
{
    close();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connection, false);
}

void Database::exec(const QString &sql) const
{
    TableNames::structureMayChange(*this);
    QSqlQuery query(connection());
    if (!run(query, sql))
        throw DbError::fromQuery(query, sql);
}

void Database::setBusyTimeout(int milliseconds) const
{
    m_busyMs = std::max(0, milliseconds);
    exec(dialect().waitStatement(m_busyMs));
}

bool Database::hasTables() const
{
    QSqlQuery query(connection());
    if (!run(query, dialect().tableCountStatement()) || !query.next())
        throw DbError::fromQuery(query);
    return query.value(0).toInt() > 0;
}

void Database::checkRights(bool change) const
{
    if (m_engine != Engine::PostgreSQL)
        return;
    QSqlQuery query(connection());
    if (!run(query, Dialect::tablesWithoutRightsStatement(change)))
        throw DbError::fromQuery(query);
    QStringList tables;
    while (query.next())
        tables << Dialect::declaredSpelling(query.value(0).toString());
    if (tables.isEmpty())
        return;
    const QString user = connection().userName().isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : connection().userName();
    throw DbError(QStringLiteral("No banco de dados %1, o usuário %2 não tem permissão nas tabelas do programa (%3). O "
                                 "administrador do servidor dá a permissão com:\n"
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %2;\n"
                                 "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %2;")
                      .arg(shownAddress(m_path), user, tables.join(QStringLiteral(", "))));
}

void Database::lockKey(const QString &key) const
{
    const QString sql = dialect().lockKeyStatement();
    if (sql.isEmpty())
        return;
    QSqlQuery query(connection());
    query.prepare(sql);
    query.bindValue(QStringLiteral(":k"), key);
    if (!query.exec())
        throw DbError::fromQuery(query, sql);
}

void Database::createTables(bool withContents) const
{
    createSchema();
    if (withContents)
        seed();
}

void Database::createSchema() const
{
    for (const QString &statement : dialect().beforeSchema())
        exec(statement);
    for (const QString &statement : schemaStatements())
        exec(dialect().createTable(statement));
    for (const QString &statement : dialect().auditGuard())
        exec(statement);
}

namespace {
const QString GuardName = QStringLiteral("tbAuditoria guard");
const QString ChainName = QStringLiteral("tbAuditoria chain");
// Tables a database made by an older version may lack; the others it must have.
const QStringList AddedLater{QStringLiteral("tbAuditoria"), QStringLiteral("tbLotes")};

QString createdTable(const QString &statement)
{
    static const QRegularExpression table(QStringLiteral(R"(^CREATE\s+TABLE\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    return table.match(statement).captured(1);
}

QString indexedTable(const QString &statement)
{
    static const QRegularExpression index(QStringLiteral(R"(^CREATE\s+INDEX\s+\w+\s+ON\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    return index.match(statement).captured(1);
}
} // namespace

QStringList Database::missingTables() const
{
    QStringList missing;
    for (const QString &statement : schemaStatements()) {
        const QString table = createdTable(statement);
        if (AddedLater.contains(table, Qt::CaseInsensitive) && TableNames::columns(*this, table).isEmpty())
            missing << table;
    }
    if (!missing.contains(QStringLiteral("tbAuditoria"))) {
        bool chained = false;
        for (const auto &column : TableNames::columns(*this, QStringLiteral("tbAuditoria")))
            chained = chained || column.name.compare(u"Seq", Qt::CaseInsensitive) == 0;
        if (!chained)
            missing << ChainName;
    }
    if (!auditGuardProblems().isEmpty())
        missing << GuardName;
    return missing;
}

QStringList Database::auditGuardProblems() const
{
    QSqlQuery triggers(connection());
    if (!triggers.exec(dialect().auditGuardStatement()))
        throw DbError::fromQuery(triggers);
    const QStringList names = dialect().auditGuardNames();
    // SQLite keeps each trigger's statement as written, less "IF NOT EXISTS".
    QHash<QString, QString> written;
    if (!isServer()) {
        const QStringList statements = dialect().auditGuard();
        for (int i = 0; i < names.size() && i < statements.size(); ++i)
            written.insert(names[i], QString(statements[i]).replace(QStringLiteral("IF NOT EXISTS "), QString()));
    }
    // A server's: what each trigger runs and on what.
    const QHash<QString, QStringList> shape{
        {QStringLiteral("tbauditoria_cadeia"),
         {QStringLiteral("BEFORE INSERT ON"), QStringLiteral("FOR EACH ROW EXECUTE FUNCTION tbauditoria_cadeia()")}},
        {QStringLiteral("tbauditoria_sem_alteracao"),
         {QStringLiteral("BEFORE DELETE OR UPDATE ON"),
          QStringLiteral("FOR EACH ROW EXECUTE FUNCTION tbauditoria_recusa()")}},
        {QStringLiteral("tbauditoria_sem_limpeza"),
         {QStringLiteral("BEFORE TRUNCATE ON"), QStringLiteral("FOR EACH STATEMENT EXECUTE FUNCTION tbauditoria_recusa()")}},
    };
    QStringList problems;
    QStringList present;
    while (triggers.next()) {
        const QString name = triggers.value(0).toString();
        const QString definition = triggers.value(2).toString();
        present << name;
        if (!names.contains(name)) {
            problems << QStringLiteral("gatilho %1, que o programa não cria").arg(name);
            continue;
        }
        if (!isServer()) {
            if (definition != written.value(name))
                problems << QStringLiteral("gatilho %1 alterado").arg(name);
            continue;
        }
        bool same = !definition.contains(QStringLiteral(" WHEN "));
        for (const QString &part : shape.value(name))
            same = same && definition.contains(part);
        const QString function = triggers.value(4).toString();
        if (!same || triggers.value(3).toString() != Dialect::auditGuardBody(function))
            problems << QStringLiteral("gatilho %1 alterado").arg(name);
        else if (triggers.value(1).toString() != u"A")
            problems << QStringLiteral("gatilho %1 desativado").arg(name);
    }
    for (const QString &name : names) {
        if (!present.contains(name))
            problems << QStringLiteral("gatilho %1 ausente").arg(name);
    }
    return problems;
}

void Database::dropTables() const
{
    if (m_engine != Engine::PostgreSQL)
        return;
    QStringList tables;
    for (const QString &statement : schemaStatements()) {
        if (const QString table = createdTable(statement); !table.isEmpty())
            tables << table;
    }
    Transaction tx(*this);
    exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(tables.join(QStringLiteral(", "))));
    exec(QStringLiteral("DROP FUNCTION IF EXISTS tbauditoria_recusa()"));
    exec(QStringLiteral("DROP FUNCTION IF EXISTS tbauditoria_cadeia()"));
    tx.commit();
    QSqlQuery collation(connection()); // another database's object may use it: then it stays
    collation.exec(QStringLiteral("DROP COLLATION IF EXISTS ptbr"));
}

void Database::addMissingTables() const
{
    const QStringList missing = missingTables();
    for (const QString &statement : schemaStatements()) {
        const QString table = createdTable(statement);
        const QString indexed = indexedTable(statement);
        if ((!table.isEmpty() && missing.contains(table)) || (!indexed.isEmpty() && missing.contains(indexed, Qt::CaseInsensitive)))
            exec(dialect().createTable(statement));
    }
    if (missing.contains(ChainName)) {
        // Lines written before the chain keep no number.
        exec(QStringLiteral("ALTER TABLE tbAuditoria ADD Seq %1")
                 .arg(dialect().columnType(QStringLiteral("tbAuditoria"), QStringLiteral("Seq"), QStringLiteral("INTEGER"))));
        exec(QStringLiteral("ALTER TABLE tbAuditoria ADD Hash %1")
                 .arg(dialect().columnType(QStringLiteral("tbAuditoria"), QStringLiteral("Hash"),
                                           QStringLiteral("VARCHAR(64)"))));
    }
    if (missing.isEmpty())
        return;
    // The guard as the program makes it: what differs is dropped and made
    // again, and the trail says so (unless it is new).
    const QStringList problems = missing.contains(QStringLiteral("tbAuditoria")) ? QStringList() : auditGuardProblems();
    QSqlQuery triggers(connection());
    if (!triggers.exec(dialect().auditGuardStatement()))
        throw DbError::fromQuery(triggers);
    QStringList stale;
    while (triggers.next()) {
        const QString name = triggers.value(0).toString();
        if (!dialect().auditGuardNames().contains(name) || (!isServer() && problems.contains(QStringLiteral("gatilho %1 alterado").arg(name))))
            stale << name;
    }
    triggers.finish();
    for (const QString &name : std::as_const(stale))
        exec(isServer() ? QStringLiteral("DROP TRIGGER IF EXISTS \"%1\" ON tbauditoria").arg(QString(name).replace(u'"', QStringLiteral("\"\"")))
                        : QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(QString(name).replace(u'"', QStringLiteral("\"\""))));
    for (const QString &statement : dialect().auditGuard())
        exec(statement);
    if (!problems.isEmpty())
        Audit::record(*this, Audit::AuditGuardRestored, QStringLiteral("tbAuditoria"), {},
                      problems.join(QStringLiteral("; ")));
}

QStringList Database::missingSchema() const
{
    static const QRegularExpression named(QStringLiteral(R"(^\s*CREATE\s+(TABLE|INDEX)\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    QSet<QString> indexes;
    QSqlQuery list(connection());
    if (!list.exec(dialect().indexNamesStatement()))
        throw DbError::fromQuery(list);
    while (list.next())
        indexes.insert(list.value(0).toString().toLower());
    QStringList missing;
    for (const QString &statement : schemaStatements()) {
        const auto m = named.match(statement);
        if (!m.hasMatch())
            continue;
        const bool table = m.captured(1).compare(u"TABLE", Qt::CaseInsensitive) == 0;
        if (table ? TableNames::columns(*this, m.captured(2)).isEmpty() : !indexes.contains(m.captured(2).toLower()))
            missing << dialect().createTable(statement);
    }
    return missing;
}

void Database::dropIndexes(const QString &table) const
{
    static const QRegularExpression named(QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(\w+)\s+ON\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString &statement : schemaStatements()) {
        const auto m = named.match(statement);
        if (m.hasMatch() && m.captured(2).compare(table, Qt::CaseInsensitive) == 0)
            exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(m.captured(1)));
    }
}

void Database::seed() const
{
    // Departments and classifications share the "Sec" counter, so it starts
    // past the classification 000001 below. The parameters in tbCod are those
    // of the latest rule set, as a database made before the sets held them.
    exec(QStringLiteral("INSERT INTO tbCod (Forn, Sec, Rec, Serv, Inss, Dep, tbir) "
                        "VALUES ('000000', '000001', '000000', '000000', 932.31, 189.59, '000000')"));
    for (const TaxRuleColumn &column : taxRuleColumns())
        Query(*this, QStringLiteral("UPDATE tbCod SET %1 = :value").arg(QString::fromLatin1(column.name)))
            .bind("value", column.value2026)
            .exec();
    exec(QStringLiteral("INSERT INTO tbControles (COD, DESCRICAO) VALUES ('000001', 'GERAL')"));
    for (const DatabaseContents::Part &part : DatabaseContents::parts()) {
        if (part.seed)
            part.seed(*this);
    }
    QSqlQuery user(connection());
    // ADMIN's password is known to everyone: changed at the first login.
    user.prepare(QStringLiteral("INSERT INTO tbuser (Nome, Senha, TrocarSenha) VALUES (:nome, :senha, 1)"));
    user.bindValue(QStringLiteral(":nome"), QStringLiteral("ADMIN"));
    user.bindValue(QStringLiteral(":senha"), PasswordHash::initialAdmin());
    if (!user.exec())
        throw DbError::fromQuery(user);
}

namespace {
// Open transactions per connection: an inner one becomes a savepoint. A
// connection is used only by the thread that made it.
QHash<QString, int> &transactionDepth()
{
    thread_local QHash<QString, int> depth;
    return depth;
}
} // namespace

Transaction::Transaction(const Database &db) : m_db(db)
{
    int &depth = transactionDepth()[m_db.connectionName()];
    m_db.exec(depth == 0 ? m_db.dialect().begin() : QStringLiteral("SAVEPOINT tx%1").arg(depth));
    m_level = depth++;
}

bool Transaction::active(const Database &db)
{
    return transactionDepth().value(db.connectionName()) > 0;
}

Transaction::~Transaction()
{
    if (!m_done) {
        QSqlQuery query(m_db.connection());
        if (m_level == 0) {
            query.exec(QStringLiteral("ROLLBACK"));
        } else {
            query.exec(QStringLiteral("ROLLBACK TO tx%1").arg(m_level));
            query.exec(QStringLiteral("RELEASE tx%1").arg(m_level));
        }
        --transactionDepth()[m_db.connectionName()];
    }
}

void Transaction::commit()
{
    m_db.exec(commitStatement());
    committed();
}

QString Transaction::commitStatement() const
{
    return m_level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE tx%1").arg(m_level);
}

void Transaction::committed()
{
    m_done = true;
    --transactionDepth()[m_db.connectionName()];
}
