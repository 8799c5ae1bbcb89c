#pragma once

#include "rowstream.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class Database;
class QSqlQuery;

// The rows of a prepared statement as the stores hand them to reports: read
// whole, or streamed while a layout runs.
namespace QueryRows {

struct Copied
{
    QStringList columns;
    QVector<QVariantList> rows;
};

// Every row of the query. A query not yet run is run and closed again; a
// query already open is read and left on the row it was on.
Copied copy(QSqlQuery &query);
// The rows of a prepared, bound statement, read while a run needs them
// instead of being copied. The statement is run here (for its columns) and
// again for each pass; a pass that reads some columns only reads those.
std::shared_ptr<RowStream> stream(const QSqlQuery &query);
// The same, read through the database's own interface (RawRows): no value
// object per cell from the driver. `db` must outlive the stream.
std::shared_ptr<RowStream> raw(const Database &db, const QSqlQuery &query);

} // namespace QueryRows
