#include "databasecontents.h"

namespace DatabaseContents {

namespace {
QList<Part> &registered()
{
    static QList<Part> list;
    return list;
}
} // namespace

bool add(const Part &part)
{
    for (const Part &p : std::as_const(registered())) {
        if (p.seed == part.seed && p.outdated == part.outdated && p.upgrade == part.upgrade)
            return true;
    }
    registered().append(part);
    return true;
}

const QList<Part> &parts()
{
    return registered();
}

} // namespace DatabaseContents
