/*
 * Finds a layout's bands by type in their stored order: band returns the first match or null, and
 * bandsOf returns every match.
 */
#include "layout.h"

const Band *Layout::band(BandType type) const
{
    for (const Band &b : bands) {
        if (b.type == type)
            return &b;
    }
    return nullptr;
}

QVector<const Band *> Layout::bandsOf(BandType type) const
{
    QVector<const Band *> out;
    for (const Band &b : bands) {
        if (b.type == type)
            out.append(&b);
    }
    return out;
}
