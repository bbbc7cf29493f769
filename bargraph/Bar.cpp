#include "Bar.h"

#include "BarGraph.h"
#include "BarKeys.h"
#include "BarLayout.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

TBar::TBar(TBarGraph *graph)
    : QWidget(graph), m_graph(graph)
{
    // Hover moves reach OnMouseMove too, not only drags.
    setMouseTracking(true);
    // A click does not take the focus; the graph makes one bar its tab stop.
    setFocusPolicy(Qt::NoFocus);
}

namespace {

// The buttons a bar answers; the rest are no business of the bar's.
bool IsBarButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

} // namespace

void TBar::SetHint(const QString &hint)
{
    m_hint = hint;
    ApplyHint();
}

void TBar::SetShowHint(bool show)
{
    m_showHint = show;
    ApplyHint();
}

void TBar::ApplyHint()
{
    setToolTip(m_showHint ? m_hint : QString());
}

void TBar::paintEvent(QPaintEvent *)
{
    Paint();
}

void TBar::Paint()
{
    const TImageList *list = m_graph->BarGradiantImageList();
    const int index = m_graph->BarGradImageListIndex();
    // Without a usable strip the bar stays blank, label included.
    if (!list || index < 0 || index >= list->Count())
        return;

    QPainter painter(this);
    const int length = m_paintedLength;
    const int barHeight = height();

    if (length > 0 && barHeight > 0) {
        QImage strip;
        // Nearest-pixel stretching: the whole strip, squeezed or stretched.
        if (list->GetBitmap(index, strip))
            painter.drawImage(QRect(0, 0, length, barHeight), strip);

        // Outline on the outermost pixels of the painted part. A stroked
        // QRect covers one pixel more than its size, hence the - 1.
        painter.setPen(QColor(192, 192, 192));
        painter.setBrush(Qt::NoBrush);
        if (length >= 2 && barHeight >= 2)
            painter.drawRect(QRect(0, 0, length - 1, barHeight - 1));
        else
            painter.fillRect(QRect(0, 0, length, barHeight), QColor(192, 192, 192));
    }

    QFont font = m_canvasFont;
    const bool focused = hasFocus();
    font.setBold(focused);
    font.setUnderline(focused);
    painter.setFont(font);
    painter.setPen(m_fontColour);
    const QFontMetrics metrics(font, this);
    const int textHeight = std::abs(metrics.height());
    const int top = BarLayout::LabelTop(barHeight, textHeight);
    // Text drawing leaves the background alone, so the label lies over the
    // strip and, past it, over whatever is behind the bar.
    painter.drawText(m_xOffset, top + metrics.ascent(), m_barLabel);
    if (!m_labelSuffix.isEmpty()) {
        painter.setPen(m_labelSuffixColour);
        painter.drawText(m_xOffset + metrics.horizontalAdvance(m_barLabel), top + metrics.ascent(), m_labelSuffix);
    }
}

void TBar::RaiseMouseDown(QMouseEvent *event)
{
    RaiseMouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TBar::RaiseMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    // A copy, so that a handler may reassign the bar's handlers while it runs.
    const TMouseEvent handler = OnMouseDown;
    if (handler)
        handler(this, button, modifiers, at.x(), at.y());
}

void TBar::mousePressEvent(QMouseEvent *event)
{
    if (!IsBarButton(event->button())) {
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_clicked = true;
    RaiseMouseDown(event);
}

void TBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_clicked)
        return;
    m_clicked = false;
    if (!rect().contains(event->position().toPoint()))
        return;
    const TBarNotifyEvent handler = OnClick;
    if (handler)
        handler(this);
}

void TBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!IsBarButton(event->button())) {
        event->ignore();
        return;
    }
    // The second press of a double click: the double-click event first, then
    // the press itself; it does not make a click on release.
    if (event->button() == Qt::LeftButton) {
        const TBarNotifyEvent handler = OnDblClick;
        if (handler)
            handler(this);
    }
    RaiseMouseDown(event);
}

void TBar::mouseMoveEvent(QMouseEvent *event)
{
    const TMouseMoveEvent handler = OnMouseMove;
    if (handler) {
        const QPoint at = event->position().toPoint();
        handler(this, event->buttons(), event->modifiers(), at.x(), at.y());
    }
}

// A left press and release in the middle of the bar. The press handler may
// clear the graph, and a cleared bar has no handlers left to click.
void TBar::ClickFromKeyboard(Qt::KeyboardModifiers modifiers)
{
    RaiseMouseDown(Qt::LeftButton, modifiers, rect().center());
    const TBarNotifyEvent handler = OnClick;
    if (handler)
        handler(this);
}

void TBar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        // A held key would start one command after the other.
        if (!event->isAutoRepeat())
            ClickFromKeyboard(event->modifiers() & ~Qt::KeypadModifier);
        return;
    default:
        break;
    }
    const int here = m_graph->Bars().IndexOf(this);
    // Alt+Up and the like belong to the window.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int next = plain ? NextBarIndex(event->key(), here, m_graph->Bars().Count(), m_graph->BarsPerPage()) : -1;
    if (here < 0 || next < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_graph->FocusBar(next);
}

void TBar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_graph->BarFocused(this);
    update();
}

void TBar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
