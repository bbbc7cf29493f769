#include "BarGraph.h"

#include "BarLayout.h"
#include "Contrast.h"
#include "FontHeight.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Qt orders only widgets that take the focus, so both do for a moment.
void PlaceInTabChainAfter(QWidget *before, QWidget *widget)
{
    const Qt::FocusPolicy beforePolicy = before->focusPolicy();
    const Qt::FocusPolicy widgetPolicy = widget->focusPolicy();
    before->setFocusPolicy(Qt::TabFocus);
    widget->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(before, widget);
    before->setFocusPolicy(beforePolicy);
    widget->setFocusPolicy(widgetPolicy);
}

// Frees the bars of a ClearBars once control is back in the event loop, in
// the order they were made: each leaves the front of the graph's list of
// children, which costs nothing, where freeing them in display order would
// search that list for every bar.
class TBarDisposal : public QObject {
public:
    explicit TBarDisposal(std::vector<TBar *> bars) : m_bars(std::move(bars)) {}
    ~TBarDisposal() override
    {
        for (TBar *bar : m_bars)
            delete bar;
    }

private:
    std::vector<TBar *> m_bars;
};

} // namespace

TBarGraph::TBarGraph(QWidget *parent)
    : QWidget(parent),
      m_canvasFont(font())
{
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
    // Cleared bars are still children: freed now, while the graph is whole.
    for (const QPointer<QObject> &disposal : m_disposals)
        delete disposal.data();
    // The bars are child widgets and go with the graph.
}

TBar *TBarGraph::AddBar(const QString &label, int xOffset, double value,
                        const std::string &stringData, const QString &hint, void *obj)
{
    auto *bar = new TBar(this);
    static unsigned long long serial = 0;
    bar->m_serial = ++serial;
    // In the Tab chain the bars follow the graph, not whatever was made last.
    PlaceInTabChainAfter(m_bars.Count() > 0 ? static_cast<QWidget *>(m_bars.Items(m_bars.Count() - 1)) : this, bar);
    m_bars.Add(bar);

    bar->SetValue(value);
    bar->SetXOffset(xOffset);
    bar->SetBarLabel(label);
    bar->SetStringData(stringData);
    bar->SetObj(obj);

    bar->SetCanvasFont(font());
    bar->SetFontColour(m_fontColour);

    bar->setCursor(Qt::PointingHandCursor);
    bar->SetColour(QColor(166, 202, 240));
    bar->SetHint(hint);
    bar->SetShowHint(true);

    bar->OnMouseMove = OnBarMouseMove;
    bar->OnMouseDown = OnBarMouseDown;
    bar->OnClick = OnBarClick;
    bar->OnDblClick = OnBarDblClick;

    if (value > m_maxValue)
        m_maxValue = value;
    ++m_generation;

    // Until laid out the bar has no place; it is shown once a layout puts
    // it in sight.
    bar->setGeometry(0, 0, 0, 0);

    m_needLayout = true;
    update();
    return bar;
}

void TBarGraph::ClearBars()
{
    // A bar may be the one whose event is being handled right now (a press
    // on a bar starts a new run): hidden now, freed once control is back in
    // the event loop. Only the bars shown need hiding.
    for (const QPointer<TBar> &bar : m_shown)
        if (bar)
            bar->hide();
    m_shown.clear();
    std::vector<TBar *> bars(m_bars.begin(), m_bars.end());
    for (TBar *bar : bars) {
        bar->m_inSight = false;
        bar->OnMouseDown = nullptr;
        bar->OnMouseMove = nullptr;
        bar->OnClick = nullptr;
        bar->OnDblClick = nullptr;
    }
    if (!bars.empty()) {
        std::sort(bars.begin(), bars.end(), [](const TBar *a, const TBar *b) { return a->m_serial < b->m_serial; });
        auto *disposal = new TBarDisposal(std::move(bars));
        std::erase_if(m_disposals, [](const QPointer<QObject> &d) { return d.isNull(); });
        m_disposals.emplace_back(disposal);
        disposal->deleteLater();
    }
    m_bars.Clear();
    m_tabStop = nullptr;
    m_showAfterLayout = nullptr;
    ++m_generation;
    m_maxValue = 0;
    m_needLayout = true;
    update();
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
    in.values.reserve(static_cast<std::size_t>(m_bars.Count()));
    for (const TBar *bar : m_bars)
        in.values.push_back(bar->Value());

    const BarLayout::Result r = BarLayout::Compute(in);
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

    for (std::size_t i = 0; i < r.bars.size(); ++i) {
        const BarLayout::BarBounds &b = r.bars[i];
        TBar *bar = m_bars.Items(static_cast<int>(i));
        bar->setGeometry(b.left, b.top, std::max(0, b.width), std::max(0, b.height));
        bar->SetPaintedLength(b.paintedLength);
    }
    m_needLayout = false;
    // Bars are added, then sorted: the first bar is known only now.
    UpdateTabStop();
    ShowSeenBars();
    if (m_showAfterLayout) {
        TBar *bar = m_showAfterLayout;
        m_showAfterLayout = nullptr;
        ScrollIntoView(bar);
    }
    update();
}

void TBarGraph::FocusBar(int index)
{
    if (m_bars.Count() == 0)
        return;
    TBar *bar = m_bars.Items(std::clamp(index, 0, m_bars.Count() - 1));
    m_tabStop = bar;
    UpdateTabStop();
    ShowBar(bar);
    bar->setFocus(Qt::OtherFocusReason);
    if (m_needLayout)
        m_showAfterLayout = bar;
    else
        ScrollIntoView(bar);
}

void TBarGraph::BarFocused(TBar *bar)
{
    if (m_tabStop == bar)
        return;
    m_tabStop = bar;
    UpdateTabStop();
    ShowBar(bar);
}

// Only one bar takes Tab, so Tab leaves the graph after one stop however many
// bars it holds.
void TBarGraph::UpdateTabStop()
{
    if (m_tabStop && m_bars.IndexOf(m_tabStop) < 0)
        m_tabStop = nullptr;
    TBar *stop = m_tabStop ? m_tabStop.data() : (m_bars.Count() > 0 ? m_bars.Items(0) : nullptr);
    for (TBar *bar : m_bars)
        bar->setFocusPolicy(bar == stop ? Qt::TabFocus : Qt::NoFocus);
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

int TBarGraph::CanvasTextWidth(const QString &text) const
{
    return CanvasFontMetrics().horizontalAdvance(text);
}

int TBarGraph::CanvasTextHeight(const QString &) const
{
    return CanvasFontMetrics().height();
}

void TBarGraph::paintEvent(QPaintEvent *)
{
    Paint();
}

void TBarGraph::Paint()
{
    if (m_needLayout)
        LayoutBars();

    m_canvasFont = font();
    SetFontHeight(m_canvasFont, BarLayout::EnlargedTitleFontHeight(FontHeight(m_canvasFont)));
    m_canvasFont.setBold(true);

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
    ShowSeenBars();
    const TGraphNotifyEvent handler = OnResize;
    if (handler)
        handler(this);
}

void TBarGraph::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Scrolling moves the graph in its scroll area.
    ShowSeenBars();
}

void TBarGraph::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ShowSeenBars();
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
    default:
        break;
    }
    return QWidget::event(event);
}

bool TBarGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize) {
        ApplyAlign();
        ShowSeenBars();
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
