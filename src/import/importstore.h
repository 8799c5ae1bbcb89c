#pragma once

#include <QPair>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

class Database;

// What the import reads and changes of the target besides its bulk loads.
namespace ImportStore {

// The rows a table holds.
qint64 rowCount(const Database &db, const QString &table);
// Deletes every row of a table, in the current transaction.
void clear(const Database &db, const QString &table);
// Total, Inss, Iss, Irrf and Liquido of every stored receipt.
void forEachReceiptAmounts(const Database &db, const std::function<void(const std::array<double, 5> &)> &amounts);
// What a receipt takes from its supplier (code, CPF digits), department
// (code, CNPJ digits) or service (code, BaseIR), as stored; empty for any
// other table.
QList<QPair<QString, QVariant>> receiptSources(const Database &db, const QString &table);
// Every value of one column of a table, as text.
QStringList values(const Database &db, const QString &table, const QString &column);
// A counter of tbCod, and its new value.
QVariant counter(const Database &db, const QString &name);
void setCounter(const Database &db, const QString &name, const QString &value);

} // namespace ImportStore
