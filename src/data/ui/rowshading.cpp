#include "rowshading.h"

#include <QAbstractItemView>
#include <QPainter>

void RowShadingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if ((index.row() + 1) % 2 == 0 && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, shade());
    QStyledItemDelegate::paint(painter, option, index);
}

void applyRowShading(QAbstractItemView *view)
{
    view->setAlternatingRowColors(false);
    view->setItemDelegate(new RowShadingDelegate(view));
}
