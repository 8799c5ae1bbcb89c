#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Writes Paradox tables with the library's own writer, for fixtures: a test
// builds the old installation's files at run time instead of keeping binary
// files in the tree.
namespace ParadoxWriter {

enum class Type { Alpha, Date, Currency, Number, Logical, Memo, AutoInc };

struct Field
{
    QString name;
    Type type;
    int length = 0; // Alpha: width; Memo: bytes kept in the record, 10 of them the pointer
};

struct Table
{
    QString fileName;   // "tbForn.DB"; a memo file takes the same name with ".MB"
    QList<Field> fields;
    QList<QVariantList> rows; // null QVariant = empty field; QString, QDate, double, bool, int
    int codePage = 1252;      // written into the header; text is encoded with it
};

// Writes `table` into `folder`. Returns false (with the reason in `error`)
// when the writer refused.
bool write(const QString &folder, const Table &table, QString *error = nullptr);

} // namespace ParadoxWriter
