#include "codelookup.h"

#include "data/query.h"

CodeLookup CodeLookup::classifications()
{
    return {QStringLiteral("tbControles.db"), QStringLiteral("COD"), QStringLiteral("DESCRICAO")};
}

CodeLookup CodeLookup::departments()
{
    return {QStringLiteral("tbSec.DB"), QStringLiteral("COD"), QStringLiteral("DESCRICAO")};
}

CodeLookup CodeLookup::suppliers()
{
    return {QStringLiteral("tbForn.DB"), QStringLiteral("CODIGO"), QStringLiteral("NOME")};
}

bool CodeLookup::exists(const Database &db, const QString &code) const
{
    Query q(db, QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 = :code LIMIT 1").arg(table, keyField));
    q.bind(QStringLiteral("code"), code).exec();
    return q.next();
}

QString CodeLookup::name(const Database &db, const QString &code) const
{
    if (code.isEmpty())
        return {};
    Query q(db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3 = :code LIMIT 1").arg(nameField, table, keyField));
    q.bind(QStringLiteral("code"), code).exec();
    return q.next() ? q.value(0).toString() : QString();
}
