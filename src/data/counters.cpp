#include "counters.h"

#include "database.h"
#include "dberror.h"
#include "strcon.h"
#include "table.h"

#include <QSqlQuery>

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

QString takeCode(const Database &db, const QString &counter)
{
    const QString column = counterColumn(db, counter);
    Transaction tx(db);
    QSqlQuery read(db.connection());
    const QString select = QStringLiteral("SELECT rowid, \"%1\" FROM tbCod ORDER BY rowid LIMIT 1").arg(column);
    if (!read.exec(select))
        throw DbError::fromQuery(read, select);
    if (!read.next())
        throw DbError(QStringLiteral("A tabela tbCod não tem a linha dos contadores"));
    const qint64 rowid = read.value(0).toLongLong();
    const QVariant stored = read.value(1);
    if (stored.isNull())
        throw DbError(QStringLiteral("O contador %1 está vazio").arg(column));
    bool ok = false;
    const qint64 last = stored.toString().trimmed().toLongLong(&ok);
    if (!ok || last < 0)
        throw DbError(QStringLiteral("'%1' não é um valor inteiro válido (contador %2)").arg(stored.toString(), column));
    if (last >= 999999)
        throw DbError(QStringLiteral("O contador %1 chegou a 999999: não há mais códigos de seis dígitos.").arg(column));
    const QString code = StrCon::PadStr(QString::number(last + 1), -6, u'0');

    QSqlQuery write(db.connection());
    const QString update = QStringLiteral("UPDATE tbCod SET \"%1\" = ? WHERE rowid = ?").arg(column);
    write.prepare(update);
    write.addBindValue(code);
    write.addBindValue(rowid);
    if (!write.exec())
        throw DbError::fromQuery(write, update);
    tx.commit();
    return code;
}

} // namespace

QString PegarCodigo(const Database &db, const QString &counter, CodeFailure onFailure)
{
    if (onFailure == CodeFailure::Throw)
        return takeCode(db, counter);
    try {
        return takeCode(db, counter);
    } catch (const DbError &) {
        return {};
    }
}
