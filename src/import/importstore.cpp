#include "importstore.h"

#include "data/database.h"
#include "data/query.h"

namespace ImportStore {

qint64 rowCount(const Database &db, const QString &table)
{
    return Query(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).scalar().toLongLong();
}

void clear(const Database &db, const QString &table)
{
    db.exec(QStringLiteral("DELETE FROM %1").arg(table));
}

void forEachReceiptAmounts(const Database &db, const std::function<void(const std::array<double, 5> &)> &amounts)
{
    Query stored(db, QStringLiteral("SELECT Total, Inss, Iss, Irrf, Liquido FROM tbRecibos"));
    stored.exec();
    while (stored.next()) {
        std::array<double, 5> row;
        for (int i = 0; i < 5; ++i)
            row[i] = stored.value(i).toDouble();
        amounts(row);
    }
    stored.finish();
}

QList<QPair<QString, QVariant>> receiptSources(const Database &db, const QString &table)
{
    QString sql;
    if (table == QLatin1String("tbForn"))
        sql = QStringLiteral("SELECT CODIGO, %1 FROM tbForn").arg(db.dialect().digits(QStringLiteral("CPF")));
    else if (table == QLatin1String("tbSec"))
        sql = QStringLiteral("SELECT COD, %1 FROM tbSec").arg(db.dialect().digits(QStringLiteral("CNPJ")));
    else if (table == QLatin1String("tbServicos"))
        sql = QStringLiteral("SELECT Doc, BaseIR FROM tbServicos");
    else
        return {};
    QList<QPair<QString, QVariant>> out;
    Query q(db, sql);
    q.exec();
    while (q.next())
        out.append({q.value(0).toString(), q.value(1)});
    q.finish();
    return out;
}

QStringList values(const Database &db, const QString &table, const QString &column)
{
    QStringList out;
    Query q(db, QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QVariant counter(const Database &db, const QString &name)
{
    return Query(db, QStringLiteral("SELECT %1 FROM tbCod").arg(name)).scalar();
}

void setCounter(const Database &db, const QString &name, const QString &value)
{
    Query(db, QStringLiteral("UPDATE tbCod SET %1 = :v").arg(name)).bind("v", value).exec();
}

} // namespace ImportStore
