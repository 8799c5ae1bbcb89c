#pragma once

#include <QString>

class Database;

// What the registries read of each other: a code looked up in the register
// it refers to.
namespace RegistryStore {

// Whether a row of `table` has exactly `code` in `keyField`. Throws DbError.
bool exists(const Database &db, const QString &table, const QString &keyField, const QString &code);
// `nameField` of the row of `table` with that key; empty when there is none.
QString name(const Database &db, const QString &table, const QString &keyField, const QString &nameField,
             const QString &code);

} // namespace RegistryStore
