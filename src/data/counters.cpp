#include "counters.h"

#include "database.h"
#include "dberror.h"
#include "strcon.h"
#include "table.h"

namespace {

QString counterColumn(const Database &db, const QString &counter)
{
    for (const auto &column : TableNames::columns(db, QStringLiteral("tbCod"))) {
        if (column.name.compare(counter, Qt::CaseInsensitive) == 0
            && column.width > 0) // counters are the text columns
            return column.name;
    }
    throw DbError(QStringLiteral("Campo não encontrado: %1 (tabela tbCod)").arg(counter));
}

} // namespace

CodeCounter::CodeCounter(const Database &db, const QString &counter)
    : m_column(counterColumn(db, counter)),
      // Locked as it is read: a second workstation waits for this
      // transaction to end and then reads the code it stored.
      m_read(db, QStringLiteral("SELECT rowid, \"%1\" FROM tbCod ORDER BY rowid LIMIT 1").arg(m_column)
                     + db.dialect().forUpdate()),
      m_write(db, QStringLiteral("UPDATE tbCod SET \"%1\" = :code WHERE rowid = :row").arg(m_column))
{
}

QString CodeCounter::next()
{
    m_read.exec();
    if (!m_read.next())
        throw DbError(QStringLiteral("A tabela tbCod não tem a linha dos contadores"));
    const qint64 rowid = m_read.value(0).toLongLong();
    const QVariant stored = m_read.value(1);
    m_read.finish();
    if (stored.isNull())
        throw DbError(QStringLiteral("O contador %1 está vazio").arg(m_column));
    bool ok = false;
    const qint64 last = stored.toString().trimmed().toLongLong(&ok);
    if (!ok || last < 0)
        throw DbError(QStringLiteral("'%1' não é um valor inteiro válido (contador %2)").arg(stored.toString(), m_column));
    if (last >= 999999)
        throw DbError(QStringLiteral("O contador %1 chegou a 999999: não há mais códigos de seis dígitos.").arg(m_column));
    const QString code = StrCon::padded(QString::number(last + 1), -6, u'0');
    m_write.bind(QStringLiteral("code"), code).bind(QStringLiteral("row"), rowid).exec();
    return code;
}

QString CodeCounter::advanceStatement() const
{
    return QStringLiteral("UPDATE tbCod SET \"%1\" = lpad(CAST(CAST(\"%1\" AS INTEGER) + 1 AS VARCHAR), 6, '0') "
                          "WHERE rowid = (SELECT MIN(rowid) FROM tbCod) "
                          "AND CASE WHEN \"%1\" ~ '^[0-9]{1,6}$' THEN CAST(\"%1\" AS INTEGER) < 999999 ELSE FALSE END "
                          "RETURNING \"%1\"")
        .arg(m_column);
}

QString nextCode(const Database &db, const QString &counter, CodeFailure onFailure)
{
    try {
        Transaction tx(db);
        const QString code = CodeCounter(db, counter).next();
        tx.commit();
        return code;
    } catch (const DbError &) {
        if (onFailure == CodeFailure::Throw)
            throw;
        return {};
    }
}
