#include "printout.h"

QStringList Printout::codes() const
{
    QStringList out;
    const QStringList names = views.names();
    const DataView *first = names.isEmpty() ? nullptr : views.find(names.first());
    const int column = first ? first->columnIndex(QStringLiteral("Cod")) : -1;
    if (column < 0)
        return out;
    const DataView list = first->collected({column});
    for (int row = 0; row < list.rowCount(); ++row)
        out << list.value(row, column).toString();
    return out;
}
