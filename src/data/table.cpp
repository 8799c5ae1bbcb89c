#include "table.h"
#include "inputerror.h"
#include "data/dates.h"

#include "database.h"
#include "access.h"
#include "audit.h"
#include "dberror.h"
#include "textcheck.h"
#include "strcon.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <QSqlQuery>
#include <QSqlRecord>

namespace TableNames {

QString fromFileName(const QString &name)
{
    QString out = name.trimmed();
    if (out.size() >= 2 && out.startsWith(u'"') && out.endsWith(u'"'))
        out = out.mid(1, out.size() - 2);
    if (out.endsWith(QStringLiteral(".db"), Qt::CaseInsensitive))
        out.chop(3);
    return out;
}

QString translateSql(const QString &sql)
{
    return Dialect::of(Engine::SQLite).translate(sql);
}

QString translateSql(const Database &db, const QString &sql)
{
    return db.dialect().translate(sql);
}

namespace {
// Columns whose declared width cut real data (a punctuated CNPJ, an
// eleven-digit phone, a long city or sector). Files created before they
// were widened keep the old declaration; the program uses the wider width.
int widened(const QString &table, const QString &column)
{
    static const QHash<QString, int> widths{
        {QStringLiteral("tbsec.cnpj"), 18},    {QStringLiteral("tbsec.fone"), 15},
        {QStringLiteral("tbsec.fax"), 15},     {QStringLiteral("tbsec.cidade"), 40},
        {QStringLiteral("tbsec.bairro"), 40},  {QStringLiteral("tbforn.cidade"), 40},
        {QStringLiteral("tbforn.bairro"), 40}, {QStringLiteral("tbservicos.setor"), 60},
        {QStringLiteral("tbrecibos.setor"), 60},
    };
    return widths.value(table.toLower() + u'.' + column.toLower(), 0);
}
} // namespace

namespace {

Column columnOf(const Database &db, const QString &table, const QString &name, const QString &type)
{
    static const QRegularExpression width(QStringLiteral(R"(\(\s*(\d+)\s*\))"));
    Column c{name, type, 0};
    if (db.dialect().foldsNames()) {
        c.type = Dialect::declaredType(table, c.name, c.type);
        c.name = Dialect::declaredSpelling(table, c.name);
    }
    const auto m = width.match(c.type);
    if (m.hasMatch() && c.type.contains(QStringLiteral("CHAR"), Qt::CaseInsensitive))
        c.width = std::max(m.captured(1).toInt(), widened(table, c.name));
    return c;
}

// A connection's snapshot: open while depth > 0; read on first use; off
// once the structure may have changed.
struct Snapshot
{
    int depth = 0;
    bool off = false;
    bool read = false;
    // Name and type of each column as the catalog gives them, by the table's
    // name as the engine matches it.
    QHash<QString, QVector<QPair<QString, QString>>> tables;
};

QHash<QString, Snapshot> &snapshots()
{
    thread_local QHash<QString, Snapshot> open;
    return open;
}

// The key a table is found by: a server's catalog holds unquoted names in
// lower case (the per-table statement compares with lower(:t)); SQLite
// matches names in any case.
QString snapshotKey(const Database &db, const QString &table, bool stored)
{
    return db.isServer() && stored ? table : table.toLower();
}

} // namespace

QVector<Column> columns(const Database &db, const QString &table)
{
    auto open = snapshots().find(db.connectionName());
    if (open != snapshots().end() && !open->off) {
        if (!open->read) {
            QSqlQuery all(db.connection());
            all.setForwardOnly(true);
            if (!db.prepare(all, db.dialect().allColumnsStatement()) || !db.run(all))
                throw DbError::fromQuery(all);
            while (all.next()) {
                open->tables[snapshotKey(db, all.value(0).toString(), true)]
                    << qMakePair(all.value(1).toString(), all.value(2).toString());
            }
            open->read = true;
        }
        // A table the snapshot lacks (another schema's, or none) is asked for
        // as before.
        const auto it = open->tables.constFind(snapshotKey(db, table, false));
        if (it != open->tables.cend()) {
            QVector<Column> out;
            out.reserve(it->size());
            for (const auto &[name, type] : *it)
                out << columnOf(db, table, name, type);
            return out;
        }
    }
    QSqlQuery query(db.connection());
    db.prepare(query, db.dialect().columnsStatement());
    query.bindValue(QStringLiteral(":t"), table);
    if (!db.run(query))
        throw DbError::fromQuery(query);
    QVector<Column> out;
    while (query.next())
        out << columnOf(db, table, query.value(0).toString(), query.value(1).toString());
    return out;
}

ColumnSnapshot::ColumnSnapshot(const Database &db) : m_connection(db.connectionName())
{
    ++snapshots()[m_connection].depth;
}

ColumnSnapshot::~ColumnSnapshot()
{
    auto it = snapshots().find(m_connection);
    if (it != snapshots().end() && --it->depth <= 0)
        snapshots().erase(it);
}

void structureMayChange(const Database &db)
{
    auto it = snapshots().find(db.connectionName());
    if (it != snapshots().end()) {
        it->off = true;
        it->tables.clear();
    }
}

} // namespace TableNames

namespace {
// What a change to a table needs and how the audit trail names it.
struct Guarded
{
    Access::Action access = Access::Action::EditRegistries; // to insert or change
    Access::Action removal = Access::Action::EditRegistries;
    QString inserted = Audit::RecordInserted;
    QString changed = Audit::RecordChanged;
    QString deleted = Audit::RecordDeleted;
    bool percentages = false; // its tax percentages need an administrator
};

Guarded guardOf(const QString &table)
{
    const QString t = table.toLower();
    Guarded g;
    if (t == u"tbcod" || t == u"tbir" || t == u"tbvigencias") {
        g.access = g.removal = Access::Action::ChangeTaxRules;
        g.inserted = g.changed = g.deleted = Audit::TaxRulesChanged;
    } else if (t == u"tbuser") {
        g.access = g.removal = Access::Action::ManageUsers;
        g.inserted = Audit::UserInserted;
        g.changed = Audit::UserChanged;
        g.deleted = Audit::UserDeleted;
    } else if (t == u"tbrecibos") {
        g.access = Access::Action::Issue;
        g.removal = Access::Action::DeleteReceipts;
        g.deleted = Audit::ReceiptDeleted;
    } else if (t == u"tbfontes" || t == u"tbeventos") {
        g.access = g.removal = Access::Action::ChangeSettings;
        g.inserted = g.changed = g.deleted = Audit::SettingsChanged;
    }
    g.percentages = t == u"tbservicos";
    return g;
}

// A service's percentage column and its value in a kind's defaults; -1 for
// another column.
double percentageDefault(const QString &field, const Access::ServicePercentages &p)
{
    const std::pair<const char *, double> columns[] = {
        {"Inss", p.inss}, {"BaseInss", p.baseInss}, {"Iss", p.iss}, {"BaseIR", p.baseIr}};
    for (const auto &[name, value] : columns) {
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return value;
    }
    return -1;
}

bool sameNumber(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
}

QString percent(double value)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, 'g', 6) + QStringLiteral(" %");
}

// A password's hash never goes into the trail.
bool isSecret(const QString &field)
{
    return field.compare(u"Senha", Qt::CaseInsensitive) == 0;
}

QVariant toStorage(const QVariant &value, int width)
{
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString s = value.toString();
        return width > 0 && s.size() > width ? QVariant(StrCon::CutToWidth(s, width)) : value;
    }
    default:
        return value;
    }
}
} // namespace

Table::Table(const Database &db, const QString &name)
    : m_db(db), m_table(TableNames::fromFileName(name))
{
}

void Table::open(const QStringList &declaredFields)
{
    if (isOpen())
        close();
    const auto columns = TableNames::columns(m_db, m_table);
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Tabela não encontrada: %1").arg(m_table));
    QHash<QString, int> all;
    for (int i = 0; i < columns.size(); ++i)
        all.insert(columns[i].name.toLower(), i);

    m_fields.clear();
    m_widths.clear();
    m_index.clear();
    const QStringList wanted = declaredFields.isEmpty()
        ? [&] { QStringList l; for (const auto &c : columns) l << c.name; return l; }()
        : declaredFields;
    for (const QString &field : wanted) {
        const auto it = all.constFind(field.toLower());
        if (it == all.cend())
            throw DbError(QStringLiteral("Campo não encontrado: %1 (tabela %2)").arg(field, m_table));
        if (m_index.contains(field.toLower()))
            continue;
        m_index.insert(field.toLower(), m_fields.size());
        m_fields << columns[*it].name;
        m_widths << columns[*it].width;
    }
    if (hasFilter()) {
        const auto it = all.constFind(m_filterColumn.toLower());
        if (it == all.cend())
            throw DbError(QStringLiteral("Campo não encontrado: %1 (tabela %2)").arg(m_filterColumn, m_table));
        m_filterColumn = columns[*it].name;
    }
    m_key = columns.first().name;
    m_state = State::Browse;
    first();
}

void Table::setFilter(const QString &column, const QVariant &value)
{
    if (isOpen() && m_state != State::Browse)
        cancel();
    m_filterColumn = column;
    m_filterValue = column.isEmpty() ? QVariant() : toStorage(value, 0);
    if (!isOpen())
        return;
    if (hasFilter()) {
        const auto columns = TableNames::columns(m_db, m_table);
        const auto it = std::find_if(columns.cbegin(), columns.cend(), [&](const TableNames::Column &c) {
            return c.name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (it == columns.cend()) {
            m_filterColumn.clear();
            m_filterValue.clear();
            throw DbError(QStringLiteral("Campo não encontrado: %1 (tabela %2)").arg(column, m_table));
        }
        m_filterColumn = it->name;
    }
    first();
}

QString Table::filtered(const QString &where, QVariantList &binds) const
{
    if (!hasFilter())
        return where;
    QString condition = QStringLiteral("\"%1\"").arg(m_filterColumn);
    if (m_filterValue.isNull()) {
        condition += QStringLiteral(" IS NULL");
    } else {
        condition += QStringLiteral(" = ?");
        binds << m_filterValue;
    }
    return where.isEmpty() ? condition : QStringLiteral("(%1) AND %2").arg(where, condition);
}

void Table::close()
{
    m_state = State::Inactive;
    m_hasRow = false;
    m_eof = m_bof = true;
    m_row.clear();
    m_buffer.clear();
}

bool Table::hasField(const QString &field) const
{
    return m_index.contains(field.toLower());
}

int Table::fieldWidth(const QString &field) const
{
    return m_widths.value(indexOf(field));
}

int Table::indexOf(const QString &field) const
{
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.cend())
        throw DbError(QStringLiteral("Campo não encontrado: %1 (tabela %2)").arg(field, m_table));
    return *it;
}

void Table::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("Tabela fechada: %1").arg(m_table));
}

void Table::requireRow(const char *operation) const
{
    requireOpen();
    if (!m_hasRow)
        throw DbError(QStringLiteral("Não é possível %1: a tabela %2 está vazia")
                          .arg(QString::fromUtf8(operation), m_table));
}

QString Table::selectList() const
{
    QStringList cols{QStringLiteral("rowid"), m_key};
    for (const QString &f : m_fields)
        cols << QStringLiteral("\"%1\"").arg(f);
    return cols.join(QStringLiteral(", "));
}

bool Table::fetchOne(const QString &where, const QVariantList &binds, const QString &order)
{
    QVariantList allBinds = binds;
    const QString condition = filtered(where, allBinds);
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(selectList(), m_table);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    sql += QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT 1");
    sql = TableNames::translateSql(m_db, sql);
    QSqlQuery query(m_db.connection());
    query.setForwardOnly(true);
    if (!m_db.prepare(query, sql))
        throw DbError::fromQuery(query, sql);
    for (const QVariant &b : std::as_const(allBinds))
        query.addBindValue(b);
    if (!m_db.run(query))
        throw DbError::fromQuery(query, sql);
    if (!query.next())
        return false;
    m_rowid = query.value(0).toLongLong();
    m_keyValue = query.value(1);
    m_row.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        m_row[i] = query.value(i + 2);
    m_hasRow = true;
    return true;
}

namespace {
// Empty keys first, as SQLite sorts them (the server is told so by Dialect::translate()).
QString asc(const QString &key) { return QStringLiteral("\"%1\", rowid").arg(key); }
QString desc(const QString &key) { return QStringLiteral("\"%1\" DESC, rowid DESC").arg(key); }
} // namespace

bool Table::first()
{
    requireOpen();
    if (m_state != State::Browse)
        cancel();
    m_hasRow = fetchOne({}, {}, asc(m_key));
    m_bof = true;
    m_eof = !m_hasRow;
    return m_hasRow;
}

bool Table::last()
{
    requireOpen();
    if (m_state != State::Browse)
        cancel();
    m_hasRow = fetchOne({}, {}, desc(m_key));
    m_eof = true;
    m_bof = !m_hasRow;
    return m_hasRow;
}

bool Table::next()
{
    requireOpen();
    if (m_state != State::Browse)
        cancel();
    if (!m_hasRow) {
        m_eof = true;
        return false;
    }
    const QString k = QStringLiteral("\"%1\"").arg(m_key);
    const bool found = m_keyValue.isNull()
        ? fetchOne(QStringLiteral("(%1 IS NULL AND rowid > ?) OR %1 IS NOT NULL").arg(k), {m_rowid}, asc(m_key))
        : fetchOne(QStringLiteral("(%1, rowid) > (?, ?)").arg(k), {m_keyValue, m_rowid}, asc(m_key));
    m_eof = !found;
    if (found)
        m_bof = false;
    return found;
}

bool Table::prior()
{
    requireOpen();
    if (m_state != State::Browse)
        cancel();
    if (!m_hasRow) {
        m_bof = true;
        return false;
    }
    const QString k = QStringLiteral("\"%1\"").arg(m_key);
    const bool found = m_keyValue.isNull()
        ? fetchOne(QStringLiteral("%1 IS NULL AND rowid < ?").arg(k), {m_rowid}, desc(m_key))
        : fetchOne(QStringLiteral("(%1, rowid) < (?, ?) OR %1 IS NULL").arg(k), {m_keyValue, m_rowid}, desc(m_key));
    m_bof = !found;
    if (found)
        m_eof = false;
    return found;
}

namespace {
// Runs a statement of one row and one column with its bound values.
QVariant single(const Database &db, const QString &text, const QVariantList &binds)
{
    const QString sql = TableNames::translateSql(db, text);
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    if (!db.prepare(query, sql))
        throw DbError::fromQuery(query, sql);
    for (const QVariant &b : binds)
        query.addBindValue(b);
    if (!db.run(query))
        throw DbError::fromQuery(query, sql);
    return query.next() ? query.value(0) : QVariant();
}

QString whereClause(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}
} // namespace

bool Table::isEmpty() const
{
    requireOpen();
    QVariantList binds;
    const QString where = whereClause(filtered({}, binds));
    return single(m_db, QStringLiteral("SELECT 1 FROM \"%1\"%2 LIMIT 1").arg(m_table, where), binds).isNull();
}

int Table::recordCount() const
{
    requireOpen();
    QVariantList binds;
    const QString where = whereClause(filtered({}, binds));
    return single(m_db, QStringLiteral("SELECT count(*) FROM \"%1\"%2").arg(m_table, where), binds).toInt();
}

int Table::recNo() const
{
    if (!isOpen() || !m_hasRow || m_state == State::Insert)
        return 0;
    const QString k = QStringLiteral("\"%1\"").arg(m_key);
    QVariantList binds;
    QString condition;
    if (m_keyValue.isNull()) {
        condition = QStringLiteral("%1 IS NULL AND rowid <= ?").arg(k);
        binds << m_rowid;
    } else {
        condition = QStringLiteral("%1 IS NULL OR (%1, rowid) <= (?, ?)").arg(k);
        binds << m_keyValue << m_rowid;
    }
    condition = filtered(condition, binds);
    return single(m_db, QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2").arg(m_table, condition), binds).toInt();
}

QVariant Table::value(const QString &field) const
{
    requireOpen();
    const int i = indexOf(field);
    if (m_state != State::Browse)
        return m_buffer.value(i);
    return m_hasRow ? m_row.value(i) : QVariant();
}

QString Table::text(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

double Table::number(const QString &field) const
{
    return value(field).toDouble();
}

QDate Table::date(const QString &field) const
{
    return Dates::fromStored(value(field));
}

bool Table::boolean(const QString &field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || v.toString() == QStringLiteral("1");
    return v.toBool();
}

void Table::setValue(const QString &field, const QVariant &value)
{
    requireOpen();
    const int i = indexOf(field);
    if (m_state == State::Browse)
        throw DbError(QStringLiteral("A tabela %1 não está em edição").arg(m_table));
    m_buffer[i] = toStorage(value, m_widths[i]);
    m_modified[i] = true;
}

bool Table::locate(const QString &field, const QVariant &value, Match match)
{
    requireOpen();
    const QString col = QStringLiteral("\"%1\"").arg(m_fields[indexOf(field)]);
    if (m_state != State::Browse)
        cancel();
    const QVariantList saved = m_row;
    const qint64 savedRowid = m_rowid;
    const QVariant savedKey = m_keyValue;
    const bool hadRow = m_hasRow;
    bool found;
    if (match == Match::Exact) {
        found = value.isNull()
            ? fetchOne(col + QStringLiteral(" IS NULL"), {}, asc(m_key))
            : fetchOne(col + QStringLiteral(" = ?"), {toStorage(value, 0)}, asc(m_key));
    } else {
        QString prefix = value.toString();
        prefix.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        found = fetchOne(col + QStringLiteral(" LIKE ? ESCAPE '\\'"), {prefix + u'%'}, asc(m_key));
    }
    if (found) {
        m_eof = m_bof = false;
    } else {
        m_row = saved;
        m_rowid = savedRowid;
        m_keyValue = savedKey;
        m_hasRow = hadRow;
    }
    return found;
}

void Table::append()
{
    requireOpen();
    if (m_state != State::Browse)
        cancel();
    m_buffer = QVariantList(m_fields.size());
    m_modified = QVector<bool>(m_fields.size(), false);
    if (hasFilter() && hasField(m_filterColumn)) {
        const int i = indexOf(m_filterColumn);
        m_buffer[i] = m_filterValue;
        m_modified[i] = true;
    }
    m_state = State::Insert;
}

void Table::edit()
{
    requireRow("editar");
    if (m_state != State::Browse)
        return;
    m_buffer = m_row;
    m_modified = QVector<bool>(m_fields.size(), false);
    m_state = State::Edit;
}

void Table::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    const Guarded guarded = guardOf(m_table);
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_modified[i])
            refuseControlCharacters(m_fields[i], m_buffer[i], m_widths[i] == 0);
    }
    // The change, the rights it needs (read from the user's row now) and its
    // line in the audit trail are stored together.
    Transaction tx(m_db);
    const Role role = Access::require(m_db, guarded.access);
    if (guarded.percentages && !Access::allows(role, Access::Action::ChangeTaxPercentages))
        keepPercentages(Access::refusal(m_db, role, Access::Action::ChangeTaxPercentages));
    QStringList cols;
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_modified[i]) {
            cols << QStringLiteral("\"%1\"").arg(m_fields[i]);
            binds << m_buffer[i];
        }
    }
    if (m_state == State::Insert && hasFilter() && !hasField(m_filterColumn)) {
        cols << QStringLiteral("\"%1\"").arg(m_filterColumn);
        binds << m_filterValue;
    }
    QString sql;
    if (m_state == State::Insert) {
        sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(m_table)
            : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                  .arg(m_table, cols.join(QStringLiteral(", ")),
                       QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    } else {
        if (cols.isEmpty()) {
            m_state = State::Browse;
            return;
        }
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?").arg(m_table, sets.join(QStringLiteral(", ")));
        binds << m_rowid;
    }
    if (m_state == State::Insert)
        sql += m_db.dialect().returningRowid();
    sql = TableNames::translateSql(m_db, sql);
    QSqlQuery query(m_db.connection());
    if (!query.prepare(sql))
        throw DbError::fromQuery(query, sql);
    for (const QVariant &b : binds)
        query.addBindValue(b);
    if (!query.exec())
        throw DbError::fromQuery(query, sql); // the row stays in edit, as typed
    const bool inserted = m_state == State::Insert;
    qint64 rowid = m_rowid;
    if (inserted)
        rowid = m_db.dialect().insertedRowid(query);
    query.finish();
    QString detail;
    if (inserted) {
        QList<QPair<QString, QVariant>> fields;
        for (int i = 0; i < m_fields.size(); ++i)
            fields << qMakePair(m_fields[i], isSecret(m_fields[i]) ? QVariant() : m_buffer[i]);
        detail = Audit::describe(fields);
    } else {
        QStringList names;
        QVariantList before;
        QVariantList after;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!m_modified[i])
                continue;
            names << m_fields[i];
            before << (isSecret(m_fields[i]) ? QVariant(QStringLiteral("*")) : m_row.value(i));
            after << (isSecret(m_fields[i]) ? QVariant(QStringLiteral("**")) : m_buffer[i]);
        }
        detail = Audit::describeChanges(names, before, after);
    }
    const State was = m_state;
    m_state = State::Browse;
    try {
        loadRowByRowid(rowid);
        Audit::record(m_db, inserted ? guarded.inserted : guarded.changed, m_table, m_keyValue.toString(), detail);
        tx.commit();
    } catch (...) {
        m_state = was;
        throw;
    }
}

void Table::keepPercentages(const QString &refusal)
{
    // Compared with what the row held; a new service takes its kind's
    // percentages, and may be sent with them.
    const bool inserting = m_state == State::Insert;
    const QString kind = inserting && hasField(QStringLiteral("Tipo")) ? text(QStringLiteral("Tipo")) : QString();
    const Access::ServicePercentages defaults = Access::newServicePercentages(kind);
    for (int i = 0; i < m_fields.size(); ++i) {
        const double fallback = percentageDefault(m_fields[i], defaults);
        if (fallback < 0)
            continue;
        if (inserting) {
            if (!m_modified[i] || m_buffer[i].isNull()) {
                m_buffer[i] = fallback;
                m_modified[i] = true;
            } else if (!sameNumber(m_buffer[i], fallback)) {
                throw AccessRefused(QStringLiteral("%1 Um serviço novo de %2 recebe INSS %3, base do INSS %4, ISS %5 e "
                                             "base do IR %6; um administrador pode mudá-los depois.")
                                  .arg(refusal,
                                       kind.trimmed().isEmpty() ? QStringLiteral("SERVIÇOS") : kind.trimmed(),
                                       percent(defaults.inss), percent(defaults.baseInss), percent(defaults.iss),
                                       percent(defaults.baseIr)));
            }
        } else if (m_modified[i] && !sameNumber(m_buffer[i], m_row.value(i))) {
            throw AccessRefused(refusal);
        }
    }
}

void Table::loadRowByRowid(qint64 rowid)
{
    if (fetchOne(QStringLiteral("rowid = ?"), {rowid}, QStringLiteral("rowid"))) {
        m_eof = m_bof = false;
    } else {
        first();
    }
}

void Table::cancel()
{
    requireOpen();
    m_state = State::Browse;
    m_buffer.clear();
}

void Table::remove()
{
    requireRow("excluir");
    if (m_state != State::Browse)
        cancel();
    const Guarded guarded = guardOf(m_table);
    // The audit trail keeps the whole row deleted, every column of it.
    Transaction tx(m_db);
    Access::require(m_db, guarded.removal);
    const QString read = TableNames::translateSql(m_db, QStringLiteral("SELECT * FROM \"%1\" WHERE rowid = ?").arg(m_table));
    QSqlQuery row(m_db.connection());
    row.prepare(read);
    row.addBindValue(m_rowid);
    if (!row.exec())
        throw DbError::fromQuery(row, read);
    QList<QPair<QString, QVariant>> fields;
    if (row.next()) {
        const QSqlRecord record = row.record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = Dialect::declaredSpelling(m_table, record.fieldName(i));
            if (name.compare(u"rowid", Qt::CaseInsensitive) != 0 && !isSecret(name))
                fields << qMakePair(name, row.value(i));
        }
    }
    row.finish();
    const QString sql = TableNames::translateSql(m_db, QStringLiteral("DELETE FROM \"%1\" WHERE rowid = ?").arg(m_table));
    QSqlQuery query(m_db.connection());
    query.prepare(sql);
    query.addBindValue(m_rowid);
    if (!query.exec())
        throw DbError::fromQuery(query, sql);
    Audit::record(m_db, guarded.deleted, m_table, m_keyValue.toString(), Audit::describe(fields));
    tx.commit();
    // Like a browse grid: the next row becomes current, or the one before.
    if (!next()) {
        if (!prior())
            first();
    }
}

void Table::refresh()
{
    requireOpen();
    if (m_state != State::Browse)
        return;
    if (m_hasRow)
        loadRowByRowid(m_rowid);
    else
        first();
}
