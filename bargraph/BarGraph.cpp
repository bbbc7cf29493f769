#include "BarGraph.h"

#include "BarLayout.h"
#include "Contrast.h"
#include "FontHeight.h"

#include "BarPainter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <algorithm>
#include <utility>
#include <vector>

TBarGraph::TBarGraph(QWidget *parent)
    : QWidget(parent),
      m_canvasFont(font())
{
    // Hover moves reach OnBarMouseMove too, not only drags, and set the cursor.
    setMouseTracking(true);
    // A click does not take the focus; Tab does, once there are bars.
    setFocusPolicy(Qt::NoFocus);
}

QColor TBarGraph::BackgroundColour() const
{
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return palette().color(QPalette::Window);
}

QColor TBarGraph::TextColour() const
{
    if (m_fontColour.isValid())
        return m_fontColour;
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow()) {
            switch (w->backgroundRole()) {
            case QPalette::Base:
            case QPalette::AlternateBase:
                return w->palette().color(QPalette::Text);
            case QPalette::Button:
                return w->palette().color(QPalette::ButtonText);
            default:
                return w->palette().color(QPalette::WindowText);
            }
        }
    }
    return palette().color(QPalette::WindowText);
}

QColor TBarGraph::TitleColour() const
{
    return Contrast::Readable(TextColour(), BackgroundColour());
}

TBarGraph::~TBarGraph()
{
    UnwatchParent();
}

TBar *TBarGraph::AddBar(const QString &label, int xOffset, double value,
                        const std::string &stringData, const QString &hint, void *obj)
{
    TBar &bar = m_records.emplace_back(this, TBar::TMadeByGraph());
    m_bars.Add(&bar);

    bar.SetValue(value);
    bar.SetXOffset(xOffset);
    bar.SetBarLabel(label);
    bar.SetStringData(stringData);
    bar.SetObj(obj);

    bar.SetCanvasFont(font());
    bar.SetFontColour(m_fontColour);

    bar.SetColour(QColor(166, 202, 240));
    bar.SetHint(hint);
    bar.SetShowHint(true);

    // The handlers as they are now: one set for all the bars added while
    // nobody assigned another handler.
    const std::array<unsigned, 4> assignments{OnBarMouseMove.Assignments(), OnBarMouseDown.Assignments(),
                                              OnBarClick.Assignments(), OnBarDblClick.Assignments()};
    if (m_handlerSets.empty() || assignments != m_handlerAssignments) {
        m_handlerSets.push_back({OnBarMouseMove.Get(), OnBarMouseDown.Get(), OnBarClick.Get(), OnBarDblClick.Get()});
        m_handlerAssignments = assignments;
    }
    bar.m_handlers = static_cast<std::uint32_t>(m_handlerSets.size() - 1);

    if (value > m_maxValue)
        m_maxValue = value;
    ++m_generation;
    if (focusPolicy() != Qt::TabFocus)
        setFocusPolicy(Qt::TabFocus);

    m_needLayout = true;
    update();
    return &bar;
}

void TBarGraph::ClearBars()
{
    DropPendingBars();
    m_bars.Clear();
    m_placed.clear();
    m_handlerSets.clear();
    m_hintMaker = nullptr;
    if (m_dispatching > 0) {
        // A bar's own handler is running: it may still read its bar.
        if (!m_records.empty())
            m_keptRecords.push_back(std::move(m_records));
        m_records.clear();
    } else {
        m_records.clear();
    }
    m_current = nullptr;
    m_showAfterLayout = nullptr;
    m_pressed = nullptr;
    m_leftPressed = false;
    ++m_clears;
    ++m_generation;
    m_maxValue = 0;
    m_needLayout = true;
    // No bars, no Tab stop; the focus, if the graph has it, stays.
    setFocusPolicy(Qt::NoFocus);
    update();
}

std::size_t TBarGraph::RecordCount() const
{
    std::size_t count = m_records.size();
    for (const std::deque<TBar> &kept : m_keptRecords)
        count += kept.size();
    return count;
}

double TBarGraph::GetMaxValue(const TBarSeries &list) const
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(list.Count()));
    for (const TBar *bar : list)
        values.push_back(bar->Value());
    return BarLayout::MaxValueOf(values);
}

void TBarGraph::LayoutBars()
{
    LayoutFrom(0);
}

void TBarGraph::LayoutAddedBars()
{
    // Bars added a slice at a time would otherwise be laid out all again
    // with every slice: only those below the bars placed are, while the
    // placed ones stand as they were and nothing that places them changed.
    const auto placed = m_placed.size();
    const auto count = static_cast<std::size_t>(m_bars.Count());
    const BarLayout::Input now = LayoutInput(placed);
    const bool appended = placed > 0 && placed < count && BarLayout::SamePlaces(m_laidOut, now) &&
                          std::equal(m_placed.begin(), m_placed.end(), m_bars.begin());
    LayoutFrom(appended ? placed : 0);
}

BarLayout::Input TBarGraph::LayoutInput(std::size_t first) const
{
    BarLayout::Input in;
    in.width = width();
    in.margin = m_margin;
    in.barHeight = m_barHeight;
    in.barSpacing = m_barSpacing;
    in.autoScale = m_autoScale;
    in.scale = m_scale;
    in.maxValue = m_maxValue;
    in.needMaxValue = m_needMaxValue;
    in.titleLines = static_cast<int>(m_title.size());
    in.canvasFontHeight = FontHeight(m_canvasFont);
    in.first = first;
    return in;
}

void TBarGraph::LayoutFrom(std::size_t first)
{
    BarLayout::Input in = LayoutInput(first);
    in.values.reserve(static_cast<std::size_t>(m_bars.Count()) - first);
    for (auto bar = m_bars.begin() + static_cast<std::ptrdiff_t>(first); bar != m_bars.end(); ++bar)
        in.values.push_back((*bar)->Value());

    const BarLayout::Result r = BarLayout::Compute(in);
    // What placed the bars, to tell whether bars added later may simply
    // follow them.
    in.values = {};
    in.maxValue = r.maxValue;
    in.needMaxValue = false;
    in.scale = r.scale;
    m_maxValue = r.maxValue;
    m_needMaxValue = false;
    m_scale = r.scale;
    m_titleHeight = r.titleHeight;
    m_layoutWidth = r.layoutWidth;

    const unsigned thisLayout = ++m_generation;
    const QRect asked(x(), y(), std::max(0, r.layoutWidth), std::max(0, r.height));
    const QRect bounds = AlignedBounds(asked);
    if (!isVisible() && bounds.size() != size())
        m_sizeUnannounced = true;
    setGeometry(bounds);
    // Our own resize can change the parent (a scroll bar appears and the
    // parent narrows us): the layout that this started has placed the bars
    // for the final width already. A resize handler that added or cleared
    // bars has asked for a layout at the next paint instead.
    if (thisLayout != m_generation)
        return;

    m_placed.resize(first);
    m_placed.insert(m_placed.end(), m_bars.begin() + static_cast<std::ptrdiff_t>(first), m_bars.end());
    if (first == 0)
        m_placedTop = r.bars.empty() ? 0 : r.bars.front().top;
    m_placedPitch = m_barHeight + m_barSpacing;
    m_laidOut = std::move(in);
    for (std::size_t i = 0; i < r.bars.size(); ++i) {
        const BarLayout::BarBounds &b = r.bars[i];
        TBar *bar = m_placed[first + i];
        bar->m_bounds = QRect(b.left, b.top, std::max(0, b.width), std::max(0, b.height));
        bar->m_paintedLength = b.paintedLength;
    }
    m_needLayout = false;
    if (m_showAfterLayout) {
        const TBar *bar = m_showAfterLayout;
        m_showAfterLayout = nullptr;
        ScrollIntoView(bar);
    }
    update();
}

void TBarGraph::WriteTitle(const QStringList &lines)
{
    m_title = lines;
}

void TBarGraph::SetAlign(TAlign align)
{
    m_align = align;
    if (m_align == TAlign::alTop) {
        WatchParent();
        ApplyAlign();
    } else {
        UnwatchParent();
    }
}

QFontMetrics TBarGraph::CanvasFontMetrics() const
{
    return QFontMetrics(m_canvasFont, this);
}

void TBarGraph::SetCanvasFont(const QFont &font)
{
    if (font == m_canvasFont && font.resolveMask() == m_canvasFont.resolveMask())
        return;
    m_canvasFont = font;
    m_canvasTextWidths.clear();
}

int TBarGraph::CanvasTextWidth(const QString &text) const
{
    const auto known = m_canvasTextWidths.constFind(text);
    if (known != m_canvasTextWidths.constEnd())
        return *known;
    const int width = CanvasFontMetrics().horizontalAdvance(text);
    // Bounded, for texts that do not repeat.
    if (m_canvasTextWidths.size() >= 65536)
        m_canvasTextWidths.clear();
    m_canvasTextWidths.insert(text, width);
    return width;
}

int TBarGraph::CanvasTextHeight(const QString &) const
{
    return CanvasFontMetrics().height();
}

void TBarGraph::paintEvent(QPaintEvent *event)
{
    Paint(event->rect());
}

void TBarGraph::Paint(const QRect &exposed)
{
    if (m_needLayout)
        LayoutAddedBars();

    QFont titleFont = font();
    SetFontHeight(titleFont, BarLayout::EnlargedTitleFontHeight(FontHeight(titleFont)));
    titleFont.setBold(true);
    SetCanvasFont(titleFont);

    QPainter painter(this);
    painter.setFont(m_canvasFont);
    painter.setPen(TitleColour());
    const QFontMetrics metrics(m_canvasFont, this);
    int y = BarLayout::TitleTop(m_margin);
    // A line wider than the graph is cut in the middle with "…", where a
    // path loses least; the whole title is then the graph's hint.
    const int room = std::max(0, width() - 2 * m_margin);
    bool cut = false;
    for (const QString &line : std::as_const(m_title)) {
        const bool fits = metrics.horizontalAdvance(line) <= room;
        cut = cut || !fits;
        painter.drawText(m_margin, y + metrics.ascent(), fits ? line : metrics.elidedText(line, Qt::ElideMiddle, room));
        y += metrics.height();
    }
    const QString hint = cut ? m_title.join('\n') : QString();
    if (toolTip() != hint)
        setToolTip(hint);

    // The bars that meet the exposed part, each in its own bounds.
    const TBar *focused = FocusedBar();
    const auto [first, last] = PlacedIn(exposed);
    for (int i = first; i <= last; ++i) {
        const TBar *bar = m_placed[static_cast<std::size_t>(i)];
        if (!bar->Bounds().intersects(exposed))
            continue;
        PaintBar(painter, *bar, bar->Bounds(), bar == focused);
    }
}

void TBarGraph::HandleSizeMessage()
{
    if (BarLayout::NeedsRelayout(m_layoutWidth, width()))
        LayoutBars();
}

void TBarGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    HandleSizeMessage();
    const TGraphNotifyEvent handler = OnResize;
    if (handler)
        handler(this);
}

void TBarGraph::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A layout that ran while the graph was hidden (typically inside the
    // resize that Qt delivers just before showing it) changed the size
    // without anyone being told; a scroll area holding the graph would never
    // learn its new height. Announce the size now that the graph shows.
    if (m_sizeUnannounced) {
        m_sizeUnannounced = false;
        QResizeEvent resize(size(), size());
        QCoreApplication::sendEvent(this, &resize);
    }
}

bool TBarGraph::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentAboutToChange:
        UnwatchParent();
        break;
    case QEvent::ParentChange:
        if (m_align == TAlign::alTop) {
            WatchParent();
            ApplyAlign();
        }
        break;
    case QEvent::ToolTip: {
        // Over a bar with a hint, the bar's; elsewhere the graph's own.
        const auto *help = static_cast<QHelpEvent *>(event);
        if (ShowBarHint(help->pos(), help->globalPos()))
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

bool TBarGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize) {
        ApplyAlign();
    }
    return QWidget::eventFilter(watched, event);
}

void TBarGraph::WatchParent()
{
    QWidget *parent = parentWidget();
    if (parent == m_watchedParent)
        return;
    UnwatchParent();
    if (parent) {
        parent->installEventFilter(this);
        m_watchedParent = parent;
    }
}

void TBarGraph::UnwatchParent()
{
    if (m_watchedParent) {
        m_watchedParent->removeEventFilter(this);
        m_watchedParent = nullptr;
    }
}

QRect TBarGraph::AlignedBounds(const QRect &asked) const
{
    const QWidget *parent = parentWidget();
    if (m_align != TAlign::alTop || !parent)
        return asked;
    return QRect(0, asked.y(), parent->width(), asked.height());
}

void TBarGraph::ApplyAlign()
{
    const QRect aligned = AlignedBounds(geometry());
    if (aligned != geometry())
        setGeometry(aligned);
}
