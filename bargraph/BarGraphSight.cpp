// Which bars are where: the bars stand at a fixed pitch, so those in a part
// of the graph (the part to paint, the point under the mouse) are found
// without looking at the rest, however many bars the graph holds.
#include "BarGraph.h"

#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

std::pair<int, int> TBarGraph::PlacedIn(const QRect &area) const
{
    const long long count = static_cast<long long>(m_placed.size());
    const long long pitch = m_placedPitch;
    if (area.isEmpty() || count == 0 || pitch <= 0)
        return {0, -1};
    const long long top = m_placedTop;
    const long long first = std::clamp((area.top() - top - m_barHeight) / pitch, 0LL, count - 1);
    const long long last = std::clamp((area.bottom() - top) / pitch + 1, -1LL, count - 1);
    return {static_cast<int>(first), static_cast<int>(last)};
}

TBar *TBarGraph::BarAt(QPoint at) const
{
    const auto [first, last] = PlacedIn(QRect(at, QSize(1, 1)));
    for (int i = first; i <= last; ++i) {
        TBar *bar = m_placed[static_cast<std::size_t>(i)];
        if (bar->Bounds().contains(at))
            return bar;
    }
    return nullptr;
}

int TBarGraph::BarsPerPage() const
{
    const int step = m_barHeight + m_barSpacing;
    const int seen = visibleRegion().boundingRect().height();
    return step > 0 ? std::max(1, seen / step) : 1;
}

// What QScrollArea::ensureWidgetVisible does for a child widget, for the
// bar's rectangle, with the bar spacing to spare above and below.
void TBarGraph::ScrollIntoView(const TBar *bar)
{
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(above);
        if (!area)
            continue;
        QWidget *content = area->widget();
        if (!content || (content != this && !content->isAncestorOf(this)))
            return;
        QRect wanted(mapTo(content, bar->Bounds().topLeft()), bar->Bounds().size());
        const QRect seen(-content->pos(), area->viewport()->size());
        if (seen.contains(wanted))
            return;
        wanted.adjust(0, -m_barSpacing, 0, m_barSpacing);
        auto follow = [](QScrollBar *scroll, int low, int high, int seenLow, int seenHigh, int seenSize) {
            if (high - low + 1 > seenSize)
                scroll->setValue((low + high) / 2 - seenSize / 2);
            else if (high > seenHigh)
                scroll->setValue(high - seenSize + 1);
            else if (low < seenLow)
                scroll->setValue(low);
        };
        follow(area->horizontalScrollBar(), wanted.left(), wanted.right(), seen.left(), seen.right(), seen.width());
        follow(area->verticalScrollBar(), wanted.top(), wanted.bottom(), seen.top(), seen.bottom(), seen.height());
        return;
    }
}
