// What the user does to the bars: the graph turns its own mouse, keyboard,
// focus and tool tip events into events of the bar they concern.
#include "BarGraph.h"

#include "BarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <algorithm>

// Counts a handler while it runs. A handler may clear the bars (a press on a
// bar starts a new run) or even free the graph: the bars it cleared are freed
// when the last handler has returned, and nothing after that touches a bar
// or, when it is gone, the graph.
class TBarGraph::TDispatch {
public:
    explicit TDispatch(TBarGraph *graph) : m_graph(graph), m_clears(graph->m_clears) { ++graph->m_dispatching; }
    ~TDispatch()
    {
        if (m_graph && --m_graph->m_dispatching == 0)
            m_graph->m_keptRecords.clear();
    }
    TDispatch(const TDispatch &) = delete;
    TDispatch &operator=(const TDispatch &) = delete;

    // Whether the bars this event was for are still the graph's.
    bool BarsStand() const { return m_graph && m_graph->m_clears == m_clears; }

private:
    QPointer<TBarGraph> m_graph;
    unsigned m_clears;
};

namespace {

// The buttons a bar answers; the rest are no business of the bars'.
bool IsBarButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

} // namespace

const TBarGraph::THandlerSet &TBarGraph::HandlersOf(const TBar *bar) const
{
    return m_handlerSets[bar->m_handlers];
}

void TBarGraph::RaiseMouseDown(TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    // A copy, so that a handler may clear the bars and their handlers.
    const TMouseEvent handler = HandlersOf(bar).down;
    if (handler)
        handler(bar, button, modifiers, at.x(), at.y());
}

void TBarGraph::RaiseClick(TBar *bar)
{
    const TBarNotifyEvent handler = HandlersOf(bar).click;
    if (handler)
        handler(bar);
}

TBar *TBarGraph::PressedBar(QMouseEvent *event)
{
    TBar *bar = BarAt(event->position().toPoint());
    if (!bar || !IsBarButton(event->button())) {
        event->ignore();
        return nullptr;
    }
    if (!m_pressed)
        m_pressed = bar;
    return bar;
}

void TBarGraph::mousePressEvent(QMouseEvent *event)
{
    TBar *bar = PressedBar(event);
    if (!bar)
        return;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_leftPressed = m_pressed == bar;
    TDispatch dispatch(this);
    RaiseMouseDown(bar, event->button(), event->modifiers(), at - bar->Bounds().topLeft());
}

void TBarGraph::mouseReleaseEvent(QMouseEvent *event)
{
    // Like a widget's implicit grab: the release belongs to the bar pressed.
    TBar *bar = m_pressed;
    const bool click = event->button() == Qt::LeftButton && m_leftPressed;
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    if (event->buttons() == Qt::NoButton)
        m_pressed = nullptr;
    if (!bar) {
        event->ignore();
        return;
    }
    if (!click || !bar->Bounds().contains(event->position().toPoint()))
        return;
    TDispatch dispatch(this);
    RaiseClick(bar);
}

void TBarGraph::mouseDoubleClickEvent(QMouseEvent *event)
{
    TBar *bar = PressedBar(event);
    if (!bar)
        return;
    const QPoint at = event->position().toPoint();
    // The second press of a double click: the double-click event first, then
    // the press itself; it does not make a click on release.
    TDispatch dispatch(this);
    if (event->button() == Qt::LeftButton) {
        const TBarNotifyEvent handler = HandlersOf(bar).dblClick;
        if (handler)
            handler(bar);
        if (!dispatch.BarsStand())
            return;
    }
    RaiseMouseDown(bar, event->button(), event->modifiers(), at - bar->Bounds().topLeft());
}

void TBarGraph::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    TBar *under = BarAt(at);
    // A hand over the bars only: the title and the gaps take no click.
    if ((under != nullptr) != m_handCursor) {
        m_handCursor = under != nullptr;
        if (m_handCursor)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    TBar *bar = m_pressed ? m_pressed : under;
    if (!bar) {
        event->ignore();
        return;
    }
    const TMouseMoveEvent handler = HandlersOf(bar).move;
    if (!handler)
        return;
    TDispatch dispatch(this);
    const QPoint own = at - bar->Bounds().topLeft();
    handler(bar, event->buttons(), event->modifiers(), own.x(), own.y());
}

bool TBarGraph::ShowBarHint(QPoint at, QPoint globalAt)
{
    const TBar *bar = BarAt(at);
    const QString tip = bar ? bar->ToolTip() : QString();
    if (tip.isEmpty())
        return false;
    QToolTip::showText(globalAt, tip, this, bar->Bounds(), m_barHintDuration);
    return true;
}

// A left press and release in the middle of the bar. The press handler may
// clear the graph, and a cleared bar is not clicked.
void TBarGraph::ClickFromKeyboard(TBar *bar, Qt::KeyboardModifiers modifiers)
{
    TDispatch dispatch(this);
    RaiseMouseDown(bar, Qt::LeftButton, modifiers, QRect(QPoint(0, 0), bar->Bounds().size()).center());
    if (dispatch.BarsStand())
        RaiseClick(bar);
}

void TBarGraph::keyPressEvent(QKeyEvent *event)
{
    TBar *current = CurrentBar();
    if (!current) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        // A held key would start one command after the other.
        if (!event->isAutoRepeat())
            ClickFromKeyboard(current, event->modifiers() & ~Qt::KeypadModifier);
        return;
    default:
        break;
    }
    const int here = m_bars.IndexOf(current);
    // Alt+Up and the like belong to the window.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int next = plain ? NextBarIndex(event->key(), here, m_bars.Count(), BarsPerPage()) : -1;
    if (here < 0 || next < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    FocusBar(next);
}

TBar *TBarGraph::CurrentBar() const
{
    if (m_current)
        return m_current;
    return m_bars.Count() > 0 ? m_bars.Items(0) : nullptr;
}

TBar *TBarGraph::FocusedBar() const
{
    return QApplication::focusWidget() == this ? CurrentBar() : nullptr;
}

void TBarGraph::FocusBar(int index)
{
    if (m_bars.Count() == 0)
        return;
    TBar *bar = m_bars.Items(std::clamp(index, 0, m_bars.Count() - 1));
    MakeCurrent(bar);
    setFocus(Qt::OtherFocusReason);
    if (m_needLayout)
        m_showAfterLayout = bar;
    else
        ScrollIntoView(bar);
}

void TBarGraph::MakeCurrent(TBar *bar)
{
    const TBar *before = CurrentBar();
    m_current = bar;
    if (before == bar)
        return;
    if (before)
        update(before->Bounds());
    update(bar->Bounds());
    FollowCurrentBar();
}

// Tells assistive tools which bar the keyboard is on.
void TBarGraph::FollowCurrentBar()
{
    const TBar *bar = CurrentBar();
    const QString name = bar ? bar->BarLabel() : QString();
    const QString description = bar ? bar->Hint() : QString();
    if (accessibleName() != name)
        setAccessibleName(name);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
}

void TBarGraph::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    FollowCurrentBar();
    if (const TBar *bar = CurrentBar())
        update(bar->Bounds());
}

void TBarGraph::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (const TBar *bar = CurrentBar())
        update(bar->Bounds());
}
