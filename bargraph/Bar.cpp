#include "Bar.h"

#include "BarGraph.h"
#include "BarLayout.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

TBar::TBar(TBarGraph *graph)
    : QWidget(graph), m_graph(graph)
{
    // Hover moves reach OnMouseMove too, not only drags.
    setMouseTracking(true);
}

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
}

void TBar::RaiseMouseDown(QMouseEvent *event)
{
    // A copy, so that a handler may reassign the bar's handlers while it runs.
    const TMouseEvent handler = OnMouseDown;
    if (handler) {
        const QPoint at = event->position().toPoint();
        handler(this, event->button(), event->modifiers(), at.x(), at.y());
    }
}

void TBar::mousePressEvent(QMouseEvent *event)
{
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
