#include "dialect.h"

#include "collation.h"
#include "digits.h"

#include <QSqlQuery>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

const Dialect &Dialect::of(Engine engine)
{
    static const Dialect sqlite(Engine::SQLite);
    static const Dialect server(Engine::PostgreSQL);
    return engine == Engine::PostgreSQL ? server : sqlite;
}

qint64 Dialect::insertedRowid(QSqlQuery &query) const
{
    return isServer() && query.next() ? query.value(0).toLongLong() : query.lastInsertId().toLongLong();
}

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Percentages and factors: the rest of the REAL columns hold reais.
bool isRate(const QString &table, const QString &column)
{
    static const QSet<QString> rates{
        QStringLiteral("tbservicos.inss"),   QStringLiteral("tbservicos.iss"), QStringLiteral("tbservicos.baseir"),
        QStringLiteral("tbservicos.baseinss"), QStringLiteral("tbrecibos.baseir"), QStringLiteral("tbir.alicota"),
        QStringLiteral("tbcod.redb"),       QStringLiteral("tbvigencias.redb"), QStringLiteral("tbvigencias.sest"),
        QStringLiteral("tbvigencias.senat"),
    };
    return rates.contains(table.toLower() + u'.' + column.toLower());
}

// The items of an ORDER BY being copied, on the server: each gets the place
// of empty values SQLite gives them (first ascending, last descending).
struct OrderItems
{
    int depth = 0;         // parentheses around the ORDER BY
    bool descending = false;
    bool hasNulls = false; // the item says where its empty values go
    bool empty = true;
};

void closeItem(QString &out, OrderItems &o)
{
    if (o.empty || o.hasNulls)
        return;
    qsizetype end = out.size();
    while (end > 0 && out[end - 1].isSpace())
        --end;
    out.insert(end, o.descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

} // namespace

QString Dialect::translate(const QString &sql) const
{
    const bool server = isServer();
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int depth = 0;
    QList<OrderItems> orders; // open ORDER BYs, innermost last
    QStringView previousWord;
    auto item = [&]() -> OrderItems * { return orders.isEmpty() || orders.last().depth != depth ? nullptr : &orders.last(); };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') { // a text: copied as it is, '' included
            qsizetype j = i + 1;
            while (j < n && !(sql[j] == u'\'' && (j + 1 >= n || sql[j + 1] != u'\'')))
                j += sql[j] == u'\'' ? 2 : 1;
            out += QStringView(sql).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            if (OrderItems *o = item())
                o->empty = false;
        } else if (c == u'"') { // a quoted name
            qsizetype j = sql.indexOf(u'"', i + 1);
            if (j < 0)
                j = n;
            QString name = sql.mid(i + 1, j - i - 1);
            if (name.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive) && !name.contains(u' ')) {
                name.chop(3);
                out += name; // a table written as its file
            } else {
                out += u'"' + (server ? name.toLower() : name) + u'"';
            }
            i = j + 1;
            if (OrderItems *o = item())
                o->empty = false;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype j = sql.indexOf(u'\n', i);
            const qsizetype end = j < 0 ? n : j;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            const bool afterDot = i > 0 && sql[i - 1] == u'.';
            auto is = [&](const char16_t *keyword) { return !afterDot && word.compare(keyword, Qt::CaseInsensitive) == 0; };
            if (server) {
                if (OrderItems *o = item(); o && (is(u"LIMIT") || is(u"OFFSET") || is(u"FOR"))) {
                    closeItem(out, *o);
                    orders.removeLast();
                } else if (o) {
                    if (is(u"DESC"))
                        o->descending = true;
                    else if (is(u"NULLS"))
                        o->hasNulls = true;
                    else if (!is(u"ASC"))
                        o->empty = false;
                }
                if (is(u"BY") && previousWord.compare(u"ORDER", Qt::CaseInsensitive) == 0)
                    orders.append(OrderItems{depth});
            }
            if (server && is(u"LIKE"))
                out += QStringLiteral("ILIKE");
            else
                out += word;
            previousWord = word;
            i = j;
            continue;
        } else {
            if (server) {
                if (c == u'(') {
                    ++depth;
                } else if (c == u')') {
                    if (OrderItems *o = item()) {
                        closeItem(out, *o);
                        orders.removeLast();
                    }
                    --depth;
                } else if (c == u',') {
                    if (OrderItems *o = item()) {
                        closeItem(out, *o);
                        *o = OrderItems{depth};
                    }
                } else if (c == u';') {
                    if (OrderItems *o = item()) {
                        closeItem(out, *o);
                        orders.removeLast();
                    }
                } else if (!c.isSpace()) {
                    if (OrderItems *o = item())
                        o->empty = false;
                }
            }
            out += c;
            ++i;
        }
        if (!c.isSpace())
            previousWord = {};
    }
    if (OrderItems *o = item())
        closeItem(out, *o);
    return out;
}

QString Dialect::folded(const QString &expression) const
{
    if (!isServer())
        return QStringLiteral("%1(%2)").arg(QLatin1String(Collation::FoldFunction), expression);
    // The same letters as the collation's fold, in a form that needs no
    // function on the server; upper() then takes the plain letters.
    static const auto letters = [] {
        QString from, to;
        for (char16_t c = 0xC0; c <= 0xFF; ++c) {
            const QString f = Collation::folded(QString(QChar(c)));
            if (f != QString(QChar(c)) && f.at(0) != u'\'') {
                from += QChar(c);
                to += f;
            }
        }
        return std::pair{from, to};
    }();
    return QStringLiteral("upper(translate(%1, '%2', '%3'))").arg(expression, letters.first, letters.second);
}

QString Dialect::digits(const QString &expression) const
{
    if (!isServer())
        return QStringLiteral("%1(%2)").arg(QLatin1String(Digits::Function), expression);
    return QStringLiteral("regexp_replace(%1, '[^0-9]', '', 'g')").arg(expression);
}

QStringList Dialect::beforeSchema() const
{
    if (!isServer())
        return {};
    // Accents and case weigh only after the letters, as in the program's own
    // PTBR order on SQLite.
    return {QStringLiteral("CREATE COLLATION IF NOT EXISTS ptbr (provider = icu, locale = 'pt-BR')")};
}

QStringList Dialect::auditGuard() const
{
    const QString message = QStringLiteral("a auditoria não pode ser alterada nem apagada");
    if (isServer())
        return {QStringLiteral("CREATE OR REPLACE FUNCTION tbauditoria_recusa() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$%1$$")
                    .arg(auditGuardBody(QStringLiteral("tbauditoria_recusa"))),
                QStringLiteral("CREATE OR REPLACE FUNCTION tbauditoria_cadeia() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$%1$$")
                    .arg(auditGuardBody(QStringLiteral("tbauditoria_cadeia"))),
                QStringLiteral("CREATE OR REPLACE TRIGGER tbauditoria_sem_alteracao BEFORE UPDATE OR DELETE ON "
                               "tbauditoria FOR EACH ROW EXECUTE FUNCTION tbauditoria_recusa()"),
                QStringLiteral("CREATE OR REPLACE TRIGGER tbauditoria_sem_limpeza BEFORE TRUNCATE ON tbauditoria "
                               "FOR EACH STATEMENT EXECUTE FUNCTION tbauditoria_recusa()"),
                QStringLiteral("CREATE OR REPLACE TRIGGER tbauditoria_cadeia BEFORE INSERT ON tbauditoria "
                               "FOR EACH ROW EXECUTE FUNCTION tbauditoria_cadeia()"),
                QStringLiteral("ALTER TABLE tbauditoria ENABLE ALWAYS TRIGGER tbauditoria_sem_alteracao"),
                QStringLiteral("ALTER TABLE tbauditoria ENABLE ALWAYS TRIGGER tbauditoria_sem_limpeza"),
                QStringLiteral("ALTER TABLE tbauditoria ENABLE ALWAYS TRIGGER tbauditoria_cadeia")};
    return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS tbAuditoria_sem_alteracao BEFORE UPDATE ON tbAuditoria "
                           "BEGIN SELECT RAISE(ABORT, '%1'); END")
                .arg(message),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS tbAuditoria_sem_exclusao BEFORE DELETE ON tbAuditoria "
                           "BEGIN SELECT RAISE(ABORT, '%1'); END")
                .arg(message)};
}

QString Dialect::auditGuardBody(const QString &function)
{
    if (function == u"tbauditoria_recusa")
        return QStringLiteral(" BEGIN RAISE EXCEPTION 'a auditoria não pode ser alterada nem apagada'; END ");
    // Each line numbered after the last and chained to it (Audit::chainHash
    // says the same in C++); one writer at a time.
    return QStringLiteral(
        " DECLARE seq_anterior bigint; hash_anterior text; "
        "BEGIN "
        "PERFORM pg_advisory_xact_lock(hashtextextended('tbauditoria/cadeia', 0)); "
        "SELECT a.seq, a.hash INTO seq_anterior, hash_anterior FROM tbauditoria a WHERE a.seq IS NOT NULL "
        "ORDER BY a.seq DESC LIMIT 1; "
        "NEW.seq := COALESCE(seq_anterior, 0) + 1; "
        "NEW.hash := encode(sha256(convert_to(COALESCE(hash_anterior, '') || chr(31) || NEW.seq::text || chr(31) "
        "|| COALESCE(to_char(NEW.quando, 'YYYY-MM-DD HH24:MI:SS'), '') || chr(31) || COALESCE(NEW.usuario, '') "
        "|| chr(31) || COALESCE(NEW.estacao, '') || chr(31) || COALESCE(NEW.acao, '') || chr(31) "
        "|| COALESCE(NEW.tabela, '') || chr(31) || COALESCE(NEW.registro, '') || chr(31) "
        "|| COALESCE(NEW.detalhe, ''), 'UTF8')), 'hex'); "
        "RETURN NEW; "
        "END ");
}

QString Dialect::auditGuardStatement() const
{
    // Name, enabled state ('A' always, 'O' origin; 'D' disabled), definition and function body.
    if (isServer())
        return QStringLiteral("SELECT t.tgname, t.tgenabled, pg_catalog.pg_get_triggerdef(t.oid), p.prosrc, p.proname "
                              "FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
                              "JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid "
                              "WHERE NOT t.tgisinternal AND c.relname = 'tbauditoria' "
                              "AND c.relnamespace = current_schema()::regnamespace ORDER BY 1");
    return QStringLiteral("SELECT name, 'A', sql, '', '' FROM sqlite_master WHERE type = 'trigger' "
                          "AND lower(tbl_name) = 'tbauditoria' ORDER BY 1");
}

QStringList Dialect::auditGuardNames() const
{
    if (isServer())
        return {QStringLiteral("tbauditoria_cadeia"), QStringLiteral("tbauditoria_sem_alteracao"),
                QStringLiteral("tbauditoria_sem_limpeza")};
    return {QStringLiteral("tbAuditoria_sem_alteracao"), QStringLiteral("tbAuditoria_sem_exclusao")};
}

QString Dialect::triggersStatement() const
{
    if (isServer())
        return QStringLiteral("SELECT t.tgname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = "
                              "t.tgrelid WHERE NOT t.tgisinternal AND c.relnamespace = current_schema()::regnamespace "
                              "ORDER BY 1");
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY 1");
}

QString Dialect::createTable(const QString &statement) const
{
    if (!isServer())
        return statement;
    static const QRegularExpression head(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\w+)\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(statement);
    if (!m.hasMatch()) {
        // An index: in the order the statements read it, empty values first.
        static const QRegularExpression index(QStringLiteral(R"(^(\s*CREATE\s+INDEX\s+\w+\s+ON\s+\w+\s*)\(([^)]*)\)(.*)$)"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
        const auto x = index.match(statement);
        if (!x.hasMatch())
            return statement;
        QStringList columns = x.captured(2).split(u',');
        for (QString &column : columns)
            column = column.trimmed() + QStringLiteral(" NULLS FIRST");
        return x.captured(1) + u'(' + columns.join(QStringLiteral(", ")) + u')' + x.captured(3);
    }
    const QString table = m.captured(1);
    QString out = statement;
    static const QRegularExpression autoKey(QStringLiteral(R"(INTEGER\s+PRIMARY\s+KEY\s+AUTOINCREMENT)"),
                                            QRegularExpression::CaseInsensitiveOption);
    out.replace(autoKey, QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    static const QRegularExpression real(QStringLiteral(R"(\b(\w+)\s+REAL\b)"), QRegularExpression::CaseInsensitiveOption);
    QString typed;
    qsizetype last = 0;
    for (auto it = real.globalMatch(out); it.hasNext();) {
        const auto r = it.next();
        typed += QStringView(out).mid(last, r.capturedStart() - last);
        typed += r.captured(1) + u' ' + columnType(table, r.captured(1), QStringLiteral("REAL"));
        last = r.capturedEnd();
    }
    typed += QStringView(out).mid(last);
    // Widths are the program's to keep, as on SQLite (texts are cut to them
    // when typed); the server holds what an older file already holds.
    static const QRegularExpression width(QStringLiteral(R"(\bVARCHAR\s*\(\s*\d+\s*\))"),
                                          QRegularExpression::CaseInsensitiveOption);
    typed.replace(width, QStringLiteral("VARCHAR"));
    const qsizetype close = typed.lastIndexOf(u')');
    typed.insert(close, QStringLiteral(", rowid BIGINT GENERATED BY DEFAULT AS IDENTITY UNIQUE"));
    return typed;
}

QString Dialect::columnType(const QString &table, const QString &column, const QString &declared) const
{
    if (!isServer())
        return declared;
    if (declared.startsWith(u"VARCHAR", Qt::CaseInsensitive))
        return QStringLiteral("VARCHAR");
    if (declared.compare(u"REAL", Qt::CaseInsensitive) != 0)
        return declared;
    return isRate(table, column) ? QStringLiteral("NUMERIC(15,6)") : QStringLiteral("NUMERIC(15,2)");
}

QString Dialect::begin() const
{
    return isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString Dialect::forUpdate() const
{
    return isServer() ? QStringLiteral(" FOR UPDATE") : QString();
}

QString Dialect::returningRowid() const
{
    return isServer() ? QStringLiteral(" RETURNING rowid") : QString();
}

QString Dialect::columnsStatement() const
{
    if (isServer())
        return QStringLiteral(
            "SELECT column_name, CASE WHEN data_type = 'character varying' "
            "THEN 'VARCHAR(' || character_maximum_length || ')' "
            "WHEN data_type = 'numeric' THEN 'NUMERIC(' || numeric_precision || ',' || numeric_scale || ')' "
            "ELSE upper(data_type) END "
            "FROM information_schema.columns WHERE table_schema = current_schema() "
            "AND table_name = lower(:t) AND column_name <> 'rowid' ORDER BY ordinal_position");
    return QStringLiteral("SELECT name, type FROM pragma_table_info(:t)");
}

QString Dialect::allColumnsStatement() const
{
    if (isServer())
        return QStringLiteral(
            "SELECT table_name, column_name, CASE WHEN data_type = 'character varying' "
            "THEN 'VARCHAR(' || character_maximum_length || ')' "
            "WHEN data_type = 'numeric' THEN 'NUMERIC(' || numeric_precision || ',' || numeric_scale || ')' "
            "ELSE upper(data_type) END "
            "FROM information_schema.columns WHERE table_schema = current_schema() "
            "AND column_name <> 'rowid' ORDER BY table_name, ordinal_position");
    return QStringLiteral("SELECT m.name, p.name, p.type FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                          "WHERE m.type IN ('table', 'view') ORDER BY m.name, p.cid");
}

QString Dialect::tableCountStatement() const
{
    const QString names = QStringLiteral(
        "('tbforn', 'tbsec', 'tbservicos', 'tbcontroles', 'tbrecibos', 'tbcod', 'tbir', 'tbuser')");
    if (isServer())
        // The catalog lists tables the role has no rights on, which the
        // information schema leaves out.
        return QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                              "AND tablename IN ")
            + names;
    return QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN ") + names;
}

QString Dialect::tablesWithoutRightsStatement(bool change)
{
    // has_table_privilege() with several rights answers whether any is held:
    // each is asked for on its own.
    QStringList rights{QStringLiteral("SELECT")};
    if (change)
        rights << QStringLiteral("INSERT") << QStringLiteral("UPDATE") << QStringLiteral("DELETE");
    QStringList held;
    for (const QString &right : rights)
        held << QStringLiteral("has_table_privilege(quote_ident(schemaname) || '.' || quote_ident(tablename), '%1')")
                    .arg(right);
    QStringList tables;
    for (const QString &table : schemaTables())
        tables << u'\'' + table.toLower() + u'\'';
    return QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename IN "
                          "(%1) AND NOT (%2) ORDER BY 1")
        .arg(tables.join(QStringLiteral(", ")), held.join(QStringLiteral(" AND ")));
}

QString Dialect::objectCountStatement()
{
    return QStringLiteral(
        "SELECT (SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg_toast%' "
        "AND n.nspname NOT LIKE 'pg_temp%') + (SELECT count(*) FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n "
        "ON n.oid = p.pronamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema'))");
}

QString Dialect::indexNamesStatement() const
{
    if (isServer())
        return QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'");
}

QString Dialect::lockKeyStatement() const
{
    return isServer() ? QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(:k, 0))")
                                        : QString();
}

QString Dialect::waitStatement(int milliseconds) const
{
    return isServer() ? QStringLiteral("SET lock_timeout = %1").arg(milliseconds)
                                        : QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds);
}


namespace {
struct Declared
{
    QString name;
    QString type;
};

// "table.column" and "table" in lower case -> as the schema declares them
const QHash<QString, Declared> &declarations()
{
    static const QHash<QString, Declared> all = [] {
        QHash<QString, Declared> out;
        QFile file(QStringLiteral(":/zelvarin/schema.sql"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression create(QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\))"));
        static const QRegularExpression declared(
            QStringLiteral(R"(\b(\w+)\s+(VARCHAR\s*\(\s*\d+\s*\)|(?:TEXT|REAL|INTEGER|TIMESTAMP)\b))"));
        static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        for (auto t = create.globalMatch(text); t.hasNext();) {
            const auto m = t.next();
            out.insert(m.captured(1).toLower(), {m.captured(1), {}});
            for (auto c = declared.globalMatch(m.captured(2)); c.hasNext();) {
                const auto d = c.next();
                out.insert(m.captured(1).toLower() + u'.' + d.captured(1).toLower(), {d.captured(1), d.captured(2)});
            }
        }
        return out;
    }();
    return all;
}
} // namespace

namespace {
struct SchemaShape
{
    QStringList tables;
    QHash<QString, QStringList> columns; // by table in lower case
    QStringList indexes;
};

const SchemaShape &schemaShape()
{
    static const SchemaShape shape = [] {
        SchemaShape out;
        QFile file(QStringLiteral(":/zelvarin/schema.sql"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
        static const QRegularExpression create(QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\))"));
        static const QRegularExpression index(QStringLiteral(R"(CREATE\s+INDEX\s+(\w+))"));
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        for (auto t = create.globalMatch(text); t.hasNext();) {
            const auto m = t.next();
            out.tables << m.captured(1);
            // The items of the list, commas inside parentheses kept: columns,
            // and constraints of the table (PRIMARY KEY (a, b)) left out.
            QStringList items;
            QString item;
            int depth = 0;
            for (const QChar c : m.captured(2)) {
                if (c == u',' && depth == 0) {
                    items << item;
                    item.clear();
                    continue;
                }
                depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
                item += c;
            }
            items << item;
            QStringList columns;
            for (const QString &part : std::as_const(items)) {
                const QString name = part.trimmed().section(u' ', 0, 0);
                static const QStringList constraints{"PRIMARY", "UNIQUE", "CHECK", "FOREIGN", "CONSTRAINT"};
                if (!name.isEmpty() && !constraints.contains(name, Qt::CaseInsensitive))
                    columns << name;
            }
            out.columns.insert(m.captured(1).toLower(), columns);
        }
        for (auto i = index.globalMatch(text); i.hasNext();)
            out.indexes << i.next().captured(1);
        return out;
    }();
    return shape;
}
} // namespace

QStringList Dialect::schemaTables()
{
    return schemaShape().tables;
}

QStringList Dialect::schemaColumns(const QString &table)
{
    return schemaShape().columns.value(table.toLower());
}

QStringList Dialect::schemaIndexes()
{
    return schemaShape().indexes;
}

QString Dialect::declaredSpelling(const QString &table, const QString &column)
{
    const QString key = column.isEmpty() ? table.toLower() : table.toLower() + u'.' + column.toLower();
    const auto it = declarations().constFind(key);
    return it == declarations().cend() ? (column.isEmpty() ? table : column) : it->name;
}

QString Dialect::declaredType(const QString &table, const QString &column, const QString &fallback)
{
    const auto it = declarations().constFind(table.toLower() + u'.' + column.toLower());
    return it == declarations().cend() || it->type.isEmpty() ? fallback : it->type;
}


QString Dialect::unindexed(const QString &order) const
{
    if (isServer() || order.contains(QStringLiteral(" COLLATE "), Qt::CaseInsensitive))
        return order; // a collated order has no index to avoid
    return QStringLiteral("+") + order;
}

QString Dialect::orderedKeysStatement(const QString &key, const QString &from, const QString &order) const
{
    if (isServer())
        return QStringLiteral("SELECT string_agg(CAST(%1 AS TEXT), ',' ORDER BY %3, %1) FROM %2").arg(key, from, order);
    return QStringLiteral("SELECT group_concat(k) FROM (SELECT %1 AS k FROM %2 ORDER BY %3, %1)")
        .arg(key, from, unindexed(order));
}

