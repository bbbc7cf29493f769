/*
 * Draws and measures the rows of the folder tree, where a disk takes two lines: icon, mount point
 * and detail above, a usage bar below. The model decides which kind a row is, through the roles of
 * TShellTreeModel; other rows are painted by QStyledItemDelegate. Measuring and painting share the
 * constants below, and FullSizeHint() has to reserve the room that paint() uses, so a change to
 * one layout needs the same change in the other. Folder rows get a quick estimate from sizeHint(),
 * with one measured height kept for them.
 */
#include "DiskRowDelegate.h"

#include "ShellTreeModel.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kPadding = 3;
constexpr int kIconSize = 16;
constexpr int kMinimumBarWidth = 140;
constexpr int kLongestDetail = 110;

// The role's presence marks a disk, not its text: an empty detail still counts.
bool IsDisk(const QModelIndex &index)
{
    return index.data(TShellTreeModel::DiskDetailRole).isValid();
}

} // namespace

QColor TDiskRowDelegate::NormalColour()
{
    return QColor(120, 175, 230);
}

QColor TDiskRowDelegate::CriticalColour()
{
    return QColor(245, 121, 0);
}

void TDiskRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(TShellTreeModel::ElideMiddleRole).toBool())
        option->textElideMode = Qt::ElideMiddle;
}

// Disks are measured in full. For a folder row, the height is remembered and the width estimated
// from the number of characters, which spares laying out each name.
QSize TDiskRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (IsDisk(index))
        return FullSizeHint(option, index);
    const QString caption = index.data(Qt::DisplayRole).toString();
    // A caption of several lines does not fit the shared height, so it is measured by itself.
    if (caption.contains(QLatin1Char('\n')) || caption.contains(QChar::LineSeparator))
        return QStyledItemDelegate::sizeHint(option, index);
    // Measured again when the font or icon size changes; a height of 0 or less means there is none
    // yet.
    if (folderRowHeight_ <= 0 || option.decorationSize != folderRowIcon_ || option.font != folderRowFont_) {
        // Laid out with a sample name rather than the first row asked for, so
        // that one name in a taller fallback font does not set every row.
        QStyleOptionViewItem sample = option;
        initStyleOption(&sample, index);
        sample.text = QStringLiteral("Xg");
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        folderRowHeight_ = style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), widget).height();
        folderRowCharWidth_ = QFontMetrics(option.font).averageCharWidth();
        folderRowFont_ = option.font;
        folderRowIcon_ = option.decorationSize;
    }
    // With a 16-pixel icon, an average character of 7 and a name of 10 characters: 3 + 16 + 3 + 70
    // + 3 = 95.
    return {kPadding + option.decorationSize.width() + kPadding + folderRowCharWidth_ * int(caption.size()) + kPadding,
            folderRowHeight_};
}

QSize TDiskRowDelegate::FullSizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!IsDisk(index))
        return QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics metrics(option.font);
    // A long label or device is cut short rather than widening the pane.
    const int titleWidth = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString() + QStringLiteral("  "))
                           + std::min(kLongestDetail, metrics.horizontalAdvance(
                                                          index.data(TShellTreeModel::DiskDetailRole).toString()));
    // The wider of the two lines counts: a 50-pixel title with a 300-pixel detail gives 50 + 110 =
    // 160, above the bar's minimum of 140.
    const int textWidth = std::max(titleWidth,
                                   std::max(kMinimumBarWidth, metrics.horizontalAdvance(
                                                                  index.data(TShellTreeModel::DiskUsageTextRole)
                                                                      .toString()) + 2 * kPadding));
    // The four paddings are the one above, the one between the lines, the bar's extra height and
    // the one below. A font 15 high gives 30 + 12 = 42.
    return {kPadding + kIconSize + kPadding + textWidth + kPadding, 2 * metrics.height() + 4 * kPadding};
}

void TDiskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!IsDisk(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // initStyleOption() fills in the icon, font and palette, so it works on a copy.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Background and selection, as for any row.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);

    painter->save();
    const QFontMetrics metrics(item.font);
    const QRect area = item.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int lineHeight = metrics.height();
    const QRect firstLine(area.left(), area.top(), area.width(), lineHeight);
    const QRect iconRect(firstLine.left(), firstLine.top() + (lineHeight - kIconSize) / 2, kIconSize, kIconSize);
    item.icon.paint(painter, iconRect);

    const bool selected = item.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = item.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor textColour =
        item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QRect textRect = firstLine.adjusted(kIconSize + kPadding, 0, 0, 0);
    const QString mountPoint = index.data(Qt::DisplayRole).toString();
    painter->setFont(item.font);
    painter->setPen(textColour);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, mountPoint);
    // The detail gets what the mount point leaves of the line, and is shortened to that width.
    textRect.setLeft(textRect.left() + metrics.horizontalAdvance(mountPoint + QStringLiteral("  ")));
    QColor detailColour = textColour;
    if (!selected)
        detailColour = item.palette.color(group, QPalette::PlaceholderText);
    painter->setPen(detailColour);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(TShellTreeModel::DiskDetailRole).toString(), Qt::ElideRight,
                                         textRect.width()));

    const QString usageText = index.data(TShellTreeModel::DiskUsageTextRole).toString();
    if (!usageText.isEmpty()) {
        // bottom() of a QRect is its last row, hence the + 1. The bar keeps its 140 pixels even
        // when the row is narrower.
        const QRect bar(firstLine.left() + kIconSize + kPadding, firstLine.bottom() + 1 + kPadding,
                        std::max(kMinimumBarWidth, area.width() - kIconSize - kPadding), lineHeight + kPadding);
        painter->setPen(QColor(160, 160, 160));
        painter->setBrush(QColor(235, 235, 235));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so both are
        // reduced by 1.
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
        // Without a value the bar stays empty and its text turns italic.
        const QVariant used = index.data(TShellTreeModel::DiskUsedRole);
        if (used.isValid()) {
            const bool critical = index.data(TShellTreeModel::DiskCriticalRole).toBool();
            // Rounded to whole pixels inside the frame: a bar 142 wide at 0.25 gives 0.25 * 140 +
            // 0.5 = 35.5, so 35. The clamp keeps values outside 0 to 1 within the frame.
            const int fill = static_cast<int>(std::clamp(used.toDouble(), 0.0, 1.0) * (bar.width() - 2) + 0.5);
            painter->fillRect(QRect(bar.left() + 1, bar.top() + 1, fill, bar.height() - 2),
                              critical ? CriticalColour() : NormalColour());
        }
        QFont barFont = item.font;
        if (!used.isValid())
            barFont.setItalic(true);
        painter->setFont(barFont);
        // Black under any palette, because the bar's own colours are fixed and light.
        painter->setPen(Qt::black);
        painter->drawText(bar, Qt::AlignCenter, usageText);
    }
    painter->restore();
}
