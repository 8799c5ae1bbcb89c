#include "registrystore.h"

#include "data/query.h"

namespace RegistryStore {

bool exists(const Database &db, const QString &table, const QString &keyField, const QString &code)
{
    Query q(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :code LIMIT 1").arg(table, keyField));
    q.bind(QStringLiteral("code"), code).exec();
    return q.next();
}

QString name(const Database &db, const QString &table, const QString &keyField, const QString &nameField,
             const QString &code)
{
    Query q(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :code LIMIT 1").arg(nameField, table, keyField));
    q.bind(QStringLiteral("code"), code).exec();
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace RegistryStore
