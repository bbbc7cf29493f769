#pragma once
#include <QStyledItemDelegate>

// Draws a share (a number from 0 to 1 in the item's Qt::UserRole) as a small
// bar in the cell, under its percentage text.
class TShareBarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
