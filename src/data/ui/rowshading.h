#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Even rows (counting from 1) are shaded pale cream unless selected.
class RowShadingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor shade() { return QColor(233, 231, 191); }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

void applyRowShading(QAbstractItemView *view);
