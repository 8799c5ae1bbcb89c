#include "pagemodel.h"

namespace {

template<typename Pred>
QVector<const PlacedItem *> collect(const PageModel &model, int page, Pred pred)
{
    QVector<const PlacedItem *> out;
    for (int p = 0; p < model.pages.size(); ++p) {
        if (page >= 0 && p != page)
            continue;
        for (const PlacedItem &item : model.pages.at(p).items) {
            if (pred(item))
                out.append(&item);
        }
    }
    return out;
}

} // namespace

QVector<const PlacedItem *> PageModel::texts(int page) const
{
    return collect(*this, page, [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Text; });
}

QVector<const PlacedItem *> PageModel::named(const QString &name, int page) const
{
    return collect(*this, page, [&](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Text && i.name == name; });
}
