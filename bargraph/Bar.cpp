#include "Bar.h"

#include "BarGraph.h"
#include "BarKeys.h"
#include "BarLayout.h"
#include "Contrast.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

TBar::TBar(TBarGraph *graph)
    : QWidget(graph), m_graph(graph)
{
    // Hover moves reach OnMouseMove too, not only drags.
    setMouseTracking(true);
    // A click does not take the focus; the graph makes one bar its tab stop.
    setFocusPolicy(Qt::NoFocus);
    // Hidden until the graph puts it in sight, also when the graph shows
    // again: what hide() leaves on a widget not shown yet, without telling
    // the graph, which with many bars would be told again for every one.
    setAttribute(Qt::WA_WState_ExplicitShowHide);
}

namespace {

const QColor kOutline(192, 192, 192);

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
    if (!m_showHint) {
        setToolTip(QString());
        return;
    }
    // A label cut short is shown whole in the hint.
    setToolTip(LabelCut() ? m_barLabel + (m_hint.isEmpty() ? QString() : "\n" + m_hint) : m_hint);
}

void TBar::paintEvent(QPaintEvent *)
{
    Paint();
}

QFont TBar::LabelFont(bool focused) const
{
    QFont font = m_canvasFont;
    font.setBold(focused);
    font.setUnderline(focused);
    return font;
}

QString TBar::ShownLabel(const QFontMetrics &metrics) const
{
    const int room = width() - m_xOffset;
    if (metrics.horizontalAdvance(m_barLabel) <= room)
        return m_barLabel;
    return metrics.elidedText(m_barLabel, Qt::ElideRight, std::max(0, room));
}

bool TBar::LabelCut() const
{
    // Judged in the focused font, the wider one, so that the hint does not
    // change as the focus comes and goes.
    // A bar not laid out yet has no width to cut the label to.
    if (width() <= 0)
        return false;
    const QFontMetrics metrics(LabelFont(true), this);
    return metrics.horizontalAdvance(m_barLabel) > width() - m_xOffset;
}

TBar::TLabelColours TBar::LabelColours() const
{
    const QColor wanted = m_fontColour.isValid() ? m_fontColour : m_graph->TextColour();
    TLabelColours colours;
    colours.OnBackground = Contrast::Readable(wanted, m_graph->BackgroundColour());

    // The part of the strip under the label, as the stretched strip shows it.
    colours.OnStrip = colours.OnBackground;
    const TImageList *list = m_graph->BarGradiantImageList();
    QImage strip;
    const int length = m_paintedLength;
    if (!list || length <= 0 || !list->GetBitmap(m_graph->BarGradImageListIndex(), strip) || strip.isNull())
        return colours;
    const QFontMetrics metrics(LabelFont(hasFocus()), this);
    const int left = std::clamp(m_xOffset, 0, length - 1);
    const int right = std::clamp(m_xOffset + metrics.horizontalAdvance(ShownLabel(metrics)), left + 1, length);
    std::vector<QColor> under;
    under.reserve(static_cast<std::size_t>(right - left) + 1);
    for (int x = left; x < right; ++x)
        under.emplace_back(strip.pixel(static_cast<int>(static_cast<long long>(x) * strip.width() / length), 0));
    colours.OnStrip = Contrast::Readable(wanted, under);
    return colours;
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

    const QFont font = LabelFont(hasFocus());
    const QFontMetrics metrics(font, this);
    const QString label = ShownLabel(metrics);
    const int textHeight = std::abs(metrics.height());
    const int top = BarLayout::LabelTop(barHeight, textHeight);
    const int baseline = top + metrics.ascent();
    // Where the glyphs are, ink and advance both, with a pixel to spare.
    const QRect text = QRect(m_xOffset, top, metrics.horizontalAdvance(label), textHeight)
                           .united(metrics.boundingRect(label).translated(m_xOffset, baseline))
                           .adjusted(-1, -1, 1, 1);

    if (length > 0 && barHeight > 0) {
        QImage strip;
        // Nearest-pixel stretching: the whole strip, squeezed or stretched.
        if (list->GetBitmap(index, strip))
            painter.drawImage(QRect(0, 0, length, barHeight), strip);

        // Outline on the outermost pixels of the painted part. A stroked
        // QRect covers one pixel more than its size, hence the - 1. The
        // outline stops where the label is, so the end line of a short bar
        // never runs through a glyph.
        painter.save();
        if (!label.isEmpty())
            painter.setClipRegion(QRegion(rect()).subtracted(QRegion(text)));
        painter.setPen(kOutline);
        painter.setBrush(Qt::NoBrush);
        if (length >= 2 && barHeight >= 2)
            painter.drawRect(QRect(0, 0, length - 1, barHeight - 1));
        else
            painter.fillRect(QRect(0, 0, length, barHeight), kOutline);
        painter.restore();
    }

    if (label.isEmpty())
        return;
    // Text drawing leaves the background alone, so the label lies over the
    // strip and, past it, over whatever is behind the bar: each part in a
    // colour that reads on what is under it.
    const TLabelColours colours = LabelColours();
    painter.setFont(font);
    const QRect onStrip(0, 0, std::max(0, length), barHeight);
    const QRect pastStrip(std::max(0, length), 0, std::max(0, width() - length), barHeight);
    for (const auto &[area, colour] : {std::pair{onStrip, colours.OnStrip}, std::pair{pastStrip, colours.OnBackground}}) {
        if (area.isEmpty() || !area.intersects(text))
            continue;
        painter.setClipRect(area);
        painter.setPen(colour);
        painter.drawText(m_xOffset, baseline, label);
    }
    // The change since an earlier count, in its own colour, after the label.
    if (!m_labelSuffix.isEmpty()) {
        painter.setClipping(false);
        painter.setPen(m_labelSuffixColour);
        painter.drawText(m_xOffset + metrics.horizontalAdvance(label), baseline, m_labelSuffix);
    }
}

void TBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Whether the label is cut, and so what the hint says, goes with the width.
    ApplyHint();
}

void TBar::changeEvent(QEvent *event)
{
    // Enabling or disabling the window reaches every bar. Qt would make and
    // keep an accessibility interface for each to report it, even with no
    // assistive tool listening: with many bars, memory and time for nothing.
    if (event->type() == QEvent::EnabledChange && !QAccessible::isActive()) {
        if (isVisible())
            update();
        return;
    }
    QWidget::changeEvent(event);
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
