#include "codelookup.h"

#include "registries/registrystore.h"

CodeLookup CodeLookup::classifications()
{
    return {QStringLiteral("tbControles"), QStringLiteral("COD"), QStringLiteral("DESCRICAO")};
}

CodeLookup CodeLookup::departments()
{
    return {QStringLiteral("tbSec"), QStringLiteral("COD"), QStringLiteral("DESCRICAO")};
}

CodeLookup CodeLookup::suppliers()
{
    return {QStringLiteral("tbForn"), QStringLiteral("CODIGO"), QStringLiteral("NOME")};
}

bool CodeLookup::exists(const Database &db, const QString &code) const
{
    return RegistryStore::exists(db, table, keyField, code);
}

QString CodeLookup::name(const Database &db, const QString &code) const
{
    if (code.isEmpty())
        return {};
    return RegistryStore::name(db, table, keyField, nameField, code);
}
