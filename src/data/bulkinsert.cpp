#include "bulkinsert.h"

#include "database.h"
#include "dberror.h"
#include "query.h"
#include "sqliteraw.h"
#include "table.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

BulkInsert::BulkInsert(const Database &db, const QString &table, const QStringList &columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral(":p%1").arg(i);
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    m_db = SqliteRaw::handleOf(db);
    if (!m_db) {
        m_query = std::make_unique<Query>(db, m_sql);
        return;
    }
    m_sql = TableNames::translateSql(db, m_sql);
    m_statement = SqliteRaw::prepare(m_db, m_sql);
}

BulkInsert::~BulkInsert()
{
    sqlite3_finalize(m_statement);
}

void BulkInsert::bind(int column, const QVariant &value)
{
    if (m_query) {
        m_query->sqlQuery().bindValue(column, value);
        return;
    }
    const int index = column + 1;
    // Null as the driver takes it: a null text or bytes is NULL too.
    const bool null = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull())
        || (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull());
    if (null) {
        sqlite3_bind_null(m_statement, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(m_statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(m_statement, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(m_statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

void BulkInsert::exec()
{
    if (m_query) {
        m_query->exec();
        return;
    }
    const int rc = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    if (rc != SQLITE_DONE)
        throw SqliteRaw::failure(m_db, m_sql);
}
