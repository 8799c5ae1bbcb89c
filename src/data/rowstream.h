#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows of a statement read in order, once for each pass of a run: what
// the layout engine reads, whoever produced the rows.
class RowStream
{
public:
    virtual ~RowStream() = default;
    virtual QStringList columns() const = 0;
    // The run reads only `wanted` (in that order) from now on; empty: none,
    // the rows only.
    virtual void narrow(const QVector<int> &wanted) = 0;
    // Before the first row; a second pass runs the statement again.
    virtual void start() = 0;
    // The next row: the values of `wanted` are set in `row` (as wide as the
    // columns), the others stay as they are. False after the last row.
    virtual bool next(QVariantList &row, const QVector<int> &wanted) = 0;
    // Done reading for now (the statement lets go of the database).
    virtual void finish() = 0;
};
