/*
 * Paints a cell in two passes: the style draws the item without its text, then a framed bar goes
 * into the left half and the text to its right.
 */
#include "ShareBarDelegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

void TShareBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // Left in place, the text would be drawn by the style as well, under the bar.
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    // A missing or non-numeric value reads as 0 and gives an empty frame.
    const double share = std::clamp(index.data(Qt::UserRole).toDouble(), 0.0, 1.0);
    const QRect inner = option.rect.adjusted(3, 3, -3, -3);
    const int barWidth = std::max(1, inner.width() / 2);
    const QRect frame(inner.left(), inner.center().y() - 4, barWidth, 8);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    // Rounds to whole pixels inside the frame. A cell 106 wide has a frame of 50 and 48 to fill: a
    // share of 0.25 fills 12, and 0.01 fills none.
    const int filled = static_cast<int>(share * (frame.width() - 2) + 0.5);
    if (filled > 0)
        painter->fillRect(QRect(frame.left() + 1, frame.top() + 1, filled, frame.height() - 2),
                          option.palette.color(QPalette::Highlight));
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(inner.adjusted(barWidth + 6, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}
