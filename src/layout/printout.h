#pragma once

#include "layout/dataview.h"

#include <QString>
#include <QStringList>

// What a layout file and its views are for one kind of printout.
struct Printout
{
    QString layoutFile;
    DataViews views;
    // The receipt codes (column Cod) of the first view, in print order (a
    // view kept in memory: the receipts waiting to be printed).
    QStringList codes() const;
};
