#pragma once

#include <QString>

class Database;
class QSqlQueryModel;

// The services of one department and kind with their supplier and department,
// ordered by supplier name: what the batch window offers.
namespace ServiceList {
QString statement();
QSqlQueryModel *model(const Database &db, const QString &department, const QString &kind);
// Every department: COD, DESCRICAO, by DESCRICAO.
QSqlQueryModel *departments(const Database &db);
}
