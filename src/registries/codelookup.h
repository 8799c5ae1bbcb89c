#pragma once

#include <QString>

class Database;

// A code typed into a code field, looked up in the register it refers to.
struct CodeLookup
{
    QString table;     // "tbControles"
    QString keyField;  // "COD"
    QString nameField; // shown beside the code field

    static CodeLookup classifications();
    static CodeLookup departments();
    static CodeLookup suppliers();

    // Whether a row's key equals `code` exactly. Throws DbError.
    bool exists(const Database &db, const QString &code) const;
    // The name of the row with that key; empty when there is none.
    QString name(const Database &db, const QString &code) const;
};
