#pragma once
#include <QStyledItemDelegate>

// Draws a disk of the folder tree on two lines: its icon, mount point and
// label (or device) above, its usage bar with "412 GB free of 1 TB" below,
// blue while there is room and orange from 90 % used. Other nodes are drawn
// as usual.
class TDiskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The colours of a bar's used part.
    static QColor NormalColour();
    static QColor CriticalColour();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
