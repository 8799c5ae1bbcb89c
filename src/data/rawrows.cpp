#include "rawrows.h"

#include "database.h"
#include "dberror.h"
#include "query.h"
#include "sqliteraw.h"
#include "table.h"

#include <QDate>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

RawRows::RawRows(const Database &db, const QString &sql) : m_sql(TableNames::translateSql(db, sql))
{
    m_db = SqliteRaw::handleOf(db);
    if (!m_db) {
        // A server's rows come through the driver, one value per cell.
        m_query = std::make_unique<Query>(db, sql);
        return;
    }
    m_statement = SqliteRaw::prepare(m_db, m_sql);
}

RawRows::~RawRows()
{
    sqlite3_finalize(m_statement);
}

RawRows &RawRows::bind(const QString &name, const QVariant &value)
{
    if (m_query) {
        m_query->bind(name, value);
        return *this;
    }
    const QByteArray key = (name.startsWith(u':') ? name : u':' + name).toUtf8();
    const int index = sqlite3_bind_parameter_index(m_statement, key.constData());
    if (index == 0)
        return *this;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(m_statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(m_statement, index, value.toDouble());
        break;
    case QMetaType::QDate: {
        const QByteArray iso = value.toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(m_statement, index, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        if (value.isNull()) {
            sqlite3_bind_null(m_statement, index);
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(m_statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    return *this;
}

bool RawRows::next()
{
    if (m_query) {
        if (!m_executed) {
            m_query->exec();
            m_executed = true;
        }
        m_texts.clear();
        return m_query->next();
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteRaw::failure(m_db, m_sql);
}

bool RawRows::isNull(int column) const
{
    if (m_query)
        return m_query->value(column).isNull();
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool RawRows::isNumber(int column) const
{
    if (m_query) {
        const int type = m_query->value(column).typeId();
        return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong;
    }
    const int type = sqlite3_column_type(m_statement, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

QByteArrayView RawRows::text(int column) const
{
    if (m_query) {
        if (m_texts.size() <= column)
            m_texts.resize(column + 1);
        const QVariant v = m_query->value(column);
        // Numbers as SQLite writes them: no trailing zeros of NUMERIC.
        m_texts[column] = v.typeId() == QMetaType::Double
            ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8()
                                                           : v.toString().toUtf8();
        return m_texts[column];
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(bytes, bytes ? sqlite3_column_bytes(m_statement, column) : 0);
}

double RawRows::number(int column) const
{
    if (m_query)
        return m_query->value(column).toDouble();
    return sqlite3_column_double(m_statement, column);
}
