// Bars added a slice at a time between events, and the bar wanted current
// once its slice comes.
#include "BarGraph.h"

#include <QTimer>

#include <algorithm>
#include <utility>

void TBarGraph::AddBarsInSlices(std::size_t count, std::size_t now, std::size_t slice, TBarSource add)
{
    DropPendingBars();
    if (count == 0)
        return;
    m_pending = std::make_unique<TPending>();
    m_pending->Add = std::move(add);
    m_pending->Count = count;
    m_pending->Slice = std::max<std::size_t>(slice, 1);
    if (!m_sliceTimer) {
        m_sliceTimer = new QTimer(this);
        m_sliceTimer->setSingleShot(true);
        m_sliceTimer->setInterval(0);
        connect(m_sliceTimer, &QTimer::timeout, this, [this] {
            if (m_pending)
                AddSlice(m_pending->Slice);
        });
    }
    AddSlice(now);
}

void TBarGraph::AddPendingBars()
{
    if (m_pending)
        AddSlice(PendingBars());
}

void TBarGraph::DropPendingBars()
{
    m_pending.reset();
    if (m_sliceTimer)
        m_sliceTimer->stop();
}

void TBarGraph::AddSlice(std::size_t bars)
{
    // Kept while its bars are added: a bar's source may not end it, but the
    // pointer is read after every call.
    TPending &pending = *m_pending;
    const std::size_t end = std::min(pending.Count, pending.Next + bars);
    for (; pending.Next < end; ++pending.Next) {
        const int index = m_bars.Count();
        pending.Add(pending.Next);
        if (!pending.Wanted || m_bars.Count() <= index)
            continue;
        TBar *added = m_bars.Items(index);
        if (!pending.Wanted(*added))
            continue;
        pending.Wanted = nullptr;
        // The keyboard moved on while it waited: it stays where it went.
        if (CurrentBar() != pending.Provisional)
            continue;
        if (hasFocus())
            FocusBar(index);
        else
            MakeCurrent(added);
    }
    if (pending.Next < pending.Count)
        m_sliceTimer->start();
    else
        m_pending.reset();
}

void TBarGraph::FocusBarWhere(TBarWanted wanted)
{
    for (int i = 0; i < m_bars.Count(); ++i) {
        if (wanted(*m_bars.Items(i))) {
            FocusBar(i);
            return;
        }
    }
    FocusBar(0);
    if (m_pending && m_bars.Count() > 0) {
        m_pending->Wanted = std::move(wanted);
        m_pending->Provisional = CurrentBar();
    }
}
