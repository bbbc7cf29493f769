#pragma once
#include <QFont>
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
    // A folder row's height is the same for every name on one line, so it is
    // laid out once per font and icon size: a folder of 200,000 subfolders
    // would otherwise shape 200,000 names whenever the tree places a row.
    // Its width is only an estimate; FullSizeHint gives the real one.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The size of the row as the style lays it out, label and all: what it
    // takes to tell whether a name is cut.
    QSize FullSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    // A recent folder's path too long for the pane loses its middle, not
    // the end that tells two of them apart; its hint shows it whole.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // What the folder rows' height was laid out for, and the result.
    mutable QFont folderRowFont_;
    mutable QSize folderRowIcon_;
    mutable int folderRowHeight_ = 0;
    mutable int folderRowCharWidth_ = 0;
};
