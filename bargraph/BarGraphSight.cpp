// Which bars the graph shows: only those in sight (and the Tab stop), so
// that a folder of a great many subfolders costs the window no more than a
// screenful of bars.
#include "BarGraph.h"

#include <QScrollArea>
#include <algorithm>
#include <utility>
#include <vector>

// The part of the graph its ancestors leave in sight, in its own coordinates;
// empty while it is hidden.
QRect TBarGraph::SeenRect() const
{
    if (!isVisible())
        return {};
    QRect seen = rect();
    QPoint offset(0, 0); // the graph's origin in the coordinates of `above`
    for (const QWidget *w = this; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        const QWidget *above = w->parentWidget();
        if (!above)
            break;
        seen &= QRect(-offset, above->size());
    }
    return seen;
}

void TBarGraph::ShowBar(TBar *bar)
{
    if (!bar || bar->m_inSight)
        return;
    bar->m_inSight = true;
    m_shown.emplace_back(bar);
    bar->show();
}

// Shows the bars in sight and the Tab stop, and hides the others shown
// before: the bars stand at a fixed pitch, so those in sight are found
// without looking at the rest.
void TBarGraph::ShowSeenBars()
{
    if (m_needLayout)
        return;
    const int count = m_bars.Count();
    int first = 0;
    int last = -1;
    const QRect seen = SeenRect();
    const long long pitch = static_cast<long long>(m_barHeight) + m_barSpacing;
    if (!seen.isEmpty() && count > 0 && pitch > 0) {
        const long long top = static_cast<long long>(m_titleHeight) + m_margin;
        first = static_cast<int>(std::clamp((seen.top() - top - m_barHeight) / pitch, 0LL, count - 1LL));
        last = static_cast<int>(std::clamp((seen.bottom() - top) / pitch + 1, -1LL, count - 1LL));
    }
    TBar *stop = m_tabStop ? m_tabStop.data() : (count > 0 ? m_bars.Items(0) : nullptr);
    for (int i = first; i <= last; ++i)
        m_bars.Items(i)->m_wanted = true;
    std::vector<QPointer<TBar>> kept;
    for (const QPointer<TBar> &bar : m_shown) {
        if (!bar)
            continue;
        if (bar->m_wanted || bar == stop || bar->hasFocus()) {
            kept.push_back(bar);
            continue;
        }
        bar->m_inSight = false;
        bar->hide();
    }
    m_shown = std::move(kept);
    for (int i = first; i <= last; ++i) {
        TBar *bar = m_bars.Items(i);
        bar->m_wanted = false;
        ShowBar(bar);
    }
    ShowBar(stop);
}

int TBarGraph::BarsPerPage() const
{
    const int step = m_barHeight + m_barSpacing;
    const int seen = visibleRegion().boundingRect().height();
    return step > 0 ? std::max(1, seen / step) : 1;
}

void TBarGraph::ScrollIntoView(TBar *bar)
{
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(above)) {
            area->ensureWidgetVisible(bar, 0, m_barSpacing);
            return;
        }
    }
}
