#pragma once
#include "Bar.h"
#include "BarEvents.h"
#include "BarLayout.h"
#include "BarSeries.h"
#include "ImageList.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTimer;

// How the graph places itself in its parent.
enum class TAlign {
    alNone,  // where the caller puts it, as wide as the layout asks
    alTop,   // left edge 0, as wide as the parent; its vertical position is
             // left to the caller or the scroll area that holds it
};

// A block of bold title lines over a stack of horizontal bars, scaled so that
// the largest value fills the width.
//
// The bars are records the graph paints itself, only those in the exposed
// part; the graph hit-tests the mouse to the bar under it (the left, right
// and middle buttons press a bar; other buttons, such as a mouse's Back and
// Forward, are left to the widgets around the graph) and shows the hint of
// the bar under the pointer as its tool tip, with a hand cursor over bars.
//
// From the keyboard the graph is one stop of the Tab chain and keeps a
// current bar (the first, or the one that had the focus last), which is
// drawn bold and underlined while the graph has the focus; the arrow, page,
// Home and End keys move it, Enter and Space click it. In a QScrollArea the
// bar that becomes current is scrolled into view.
//
// Layout is lazy: writing a property only stores it. AddBar and ClearBars ask
// for a layout at the next paint; a change of width by more than one pixel
// from the width the last layout asked for lays the bars out at once. Title
// edits, property writes and sorting Bars show when a layout happens for
// another reason.
class TBarGraph : public QWidget {
    Q_OBJECT

public:
    explicit TBarGraph(QWidget *parent = nullptr);
    ~TBarGraph() override;

    // Appends a bar and returns it. The bar takes the graph's Font and font
    // colour, the hint, sky blue as Colour and the four bar handlers as they
    // are now. It has no size until the next layout. Nothing is measured here.
    TBar *AddBar(const QString &label, int xOffset, double value,
                 const std::string &stringData, const QString &hint, void *obj);

    // Writes the hint of a bar added without one, when it is asked for; the
    // bars added since the last ClearBars share it, and ClearBars drops it.
    using THintMaker = std::function<QString(const TBar &)>;
    const THintMaker &HintMaker() const { return m_hintMaker; }
    void SetHintMaker(THintMaker maker) { m_hintMaker = std::move(maker); }

    // Adds `count` bars by calling `add(i)` for i = 0 .. count - 1, in order,
    // each call adding one bar with AddBar: the first `now` of them at once,
    // the rest a slice of `slice` at a time while the event loop handles
    // what came in between. So a folder of a great many subfolders shows its
    // first screenful, and the window answers, long before its last bar is
    // added. ClearBars, and another call of this, drop the bars not yet added.
    using TBarSource = std::function<void(std::size_t index)>;
    void AddBarsInSlices(std::size_t count, std::size_t now, std::size_t slice, TBarSource add);
    // How many bars AddBarsInSlices has yet to add.
    std::size_t PendingBars() const { return m_pending ? m_pending->Count - m_pending->Next : 0; }
    // Adds every pending bar now.
    void AddPendingBars();
    // Forgets the bars not yet added; those added stay.
    void DropPendingBars();

    // As FocusBar, on the first bar of Bars for which `wanted` holds. When
    // none does yet but bars are pending, the first bar is made current, and
    // the wanted one when a slice adds it, unless the keyboard moved on in
    // the meantime. Without a match the first bar is focused.
    using TBarWanted = std::function<bool(const TBar &)>;
    void FocusBarWhere(TBarWanted wanted);

    // Removes and frees every bar at once. A bar's own handler may call this:
    // the bars then live on until that handler has returned, and the event
    // that raised it goes no further.
    void ClearBars();

    // The largest value in `list` (0 when empty).
    double GetMaxValue(const TBarSeries &list) const;

    // Computes the scale, the title height, the graph's own size and every
    // bar's bounds and painted length.
    void LayoutBars();

    // Makes the bar at `index` of Bars current (clamped to the bars there
    // are; nothing without bars) and gives the graph the keyboard focus. The
    // bar is scrolled into view now, or after the next layout if it has no
    // place yet.
    void FocusBar(int index);

    // The current bar: the one the keyboard acts on, and where Tab comes
    // back to. The first of Bars until another is made current; nullptr
    // without bars.
    TBar *CurrentBar() const;
    // The current bar while the graph has the keyboard focus, else nullptr.
    TBar *FocusedBar() const;
    // The laid out bar at `at` (in the graph's pixels), nullptr for none:
    // the title, the margins and the spacing between bars belong to no bar.
    TBar *BarAt(QPoint at) const;
    // Where the bar is painted, in the graph's pixels.
    QRect BarRect(const TBar *bar) const { return bar ? bar->Bounds() : QRect(); }

    // How long the bars' tool tips stay, in milliseconds; -1 (as it starts)
    // for as long as the platform keeps them.
    int BarHintDuration() const { return m_barHintDuration; }
    void SetBarHintDuration(int msec) { m_barHintDuration = msec; }

    // The bar records the graph holds: those of Bars, and those cleared by a
    // handler that is still running.
    std::size_t RecordCount() const;

    // How many bars fit in the part of the graph that can be seen: the step
    // of Page Up and Page Down. At least 1.
    int BarsPerPage() const;

    // The title lines, top to bottom. Editing them triggers nothing.
    QStringList &Title() { return m_title; }
    const QStringList &Title() const { return m_title; }
    void WriteTitle(const QStringList &lines);

    // The bars in display order; callers read and sort it.
    TBarSeries &Bars() { return m_bars; }
    const TBarSeries &Bars() const { return m_bars; }

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);

    // The font of the title block (drawn enlarged and bold) and of the labels
    // of bars added from now on; the widget's own font.
    QFont Font() const { return font(); }
    void SetFont(const QFont &font) { setFont(font); }
    // The colour of the title and of the labels of bars added from now on;
    // invalid, as it starts, for the text colour of the desktop's palette.
    QColor FontColour() const { return m_fontColour; }
    void SetFontColour(const QColor &colour) { m_fontColour = colour; }

    // What lies behind the graph: the colour of the nearest widget that fills
    // its background (the scroll area's base colour in the main window).
    QColor BackgroundColour() const;
    // FontColour, or when it is invalid the palette's text colour for that
    // background.
    QColor TextColour() const;
    // The title as painted: TextColour made readable on the background.
    QColor TitleColour() const;

    // The canvas font: the font text is measured with, and whose height the
    // layout reads for the title block. It is not Font: callers set it (to
    // Font, before measuring labels), and every paint overwrites it with Font
    // enlarged and bold.
    const QFont &CanvasFont() const { return m_canvasFont; }
    void SetCanvasFont(const QFont &font);
    QFontMetrics CanvasFontMetrics() const;
    // Widths are remembered per text until the canvas font changes: the
    // labels of a great many bars repeat few size texts.
    int CanvasTextWidth(const QString &text) const;
    int CanvasTextHeight(const QString &text) const;

    int Margin() const { return m_margin; }
    void SetMargin(int margin) { m_margin = margin; }
    int BarHeight() const { return m_barHeight; }
    void SetBarHeight(int height) { m_barHeight = height; }
    int BarSpacing() const { return m_barSpacing; }
    void SetBarSpacing(int spacing) { m_barSpacing = spacing; }
    bool AutoScale() const { return m_autoScale; }
    void SetAutoScale(bool on) { m_autoScale = on; }
    // Pixels per unit of bar value.
    double Scale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }

    // The pictures the bars are filled from; a plain reference, not owned.
    TImageList *BarGradiantImageList() const { return m_imageList; }
    void SetBarGradiantImageList(TImageList *list) { m_imageList = list; }
    int BarGradImageListIndex() const { return m_imageIndex; }
    void SetBarGradImageListIndex(int index) { m_imageIndex = index; }

    // Read-only views of the layout state.
    double MaxValue() const { return m_maxValue; }
    bool NeedLayout() const { return m_needLayout; }
    int LayoutWidth() const { return m_layoutWidth; }
    int TitleHeight() const { return m_titleHeight; }

    // Given to each bar when it is added; a handler set later reaches only
    // bars added later.
    TBarHandler<TMouseMoveEvent> OnBarMouseMove;
    TBarHandler<TMouseEvent> OnBarMouseDown;
    TBarHandler<TBarNotifyEvent> OnBarClick;
    TBarHandler<TBarNotifyEvent> OnBarDblClick;

    // Raised after every resize of the graph.
    TGraphNotifyEvent OnResize;

protected:
    void Paint(const QRect &exposed);
    void HandleSizeMessage();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The handlers a bar answers with, as they were when it was added.
    struct THandlerSet {
        TMouseMoveEvent move;
        TMouseEvent down;
        TBarNotifyEvent click;
        TBarNotifyEvent dblClick;
    };
    // Counts the handlers running, so that bars cleared by one outlive it.
    class TDispatch;

    const THandlerSet &HandlersOf(const TBar *bar) const;
    void RaiseMouseDown(TBar *bar, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
    void RaiseClick(TBar *bar);
    // The bar a press or double click lands on, now the one pressed until
    // release; null, with the event ignored so that it reaches the widgets
    // around, off the bars or for another button (Back, Forward).
    TBar *PressedBar(QMouseEvent *event);
    void ClickFromKeyboard(TBar *bar, Qt::KeyboardModifiers modifiers);
    void MakeCurrent(TBar *bar);
    void FollowCurrentBar();
    bool ShowBarHint(QPoint at, QPoint globalAt);
    void ScrollIntoView(const TBar *bar);
    // The indices of m_placed whose bars may meet `area`: [first, last].
    std::pair<int, int> PlacedIn(const QRect &area) const;

    // The layout at the next paint: of the bars added since the last one
    // alone when nothing else changed, else of all.
    void LayoutAddedBars();
    // Places the bars from index `first` on, those before staying put.
    void LayoutFrom(std::size_t first);
    BarLayout::Input LayoutInput(std::size_t first) const;

    // Adds the next slice of pending bars, and asks for the one after it.
    void AddSlice(std::size_t bars);

    void WatchParent();
    void UnwatchParent();
    QRect AlignedBounds(const QRect &asked) const;
    void ApplyAlign();

    TAlign m_align = TAlign::alNone;
    QWidget *m_watchedParent = nullptr;
    QStringList m_title;
    TBarSeries m_bars;
    QFont m_canvasFont;
    mutable QHash<QString, int> m_canvasTextWidths;
    QColor m_fontColour;
    int m_margin = 10;
    int m_barHeight = 20;
    int m_barSpacing = 5;
    bool m_autoScale = true;
    double m_scale = 0;
    TImageList *m_imageList = nullptr;
    int m_imageIndex = -1;
    int m_barHintDuration = -1;
    THintMaker m_hintMaker;

    double m_maxValue = 0;
    bool m_needMaxValue = true;
    bool m_needLayout = true;
    int m_layoutWidth = 0;
    int m_titleHeight = 0;
    bool m_sizeUnannounced = false;  // resized while hidden, see showEvent
    // Counts layouts and changes of the bar list, so that a layout can tell
    // whether its own resize started another layout or changed the bars.
    unsigned m_generation = 0;
    // Counts ClearBars, so that an event can tell whether a handler cleared
    // the bar it was raised for.
    unsigned m_clears = 0;

    // The bars themselves, in the order they were added; a deque, so that
    // adding keeps every bar where it is.
    std::deque<TBar> m_records;
    // Bars cleared while a handler ran, freed when the last handler returns.
    std::list<std::deque<TBar>> m_keptRecords;
    int m_dispatching = 0;
    std::vector<THandlerSet> m_handlerSets;
    std::array<unsigned, 4> m_handlerAssignments{};
    // The bars in the order of the last layout, which placed them at a fixed
    // pitch from m_placedTop: what painting and hit-testing go by, even after
    // Bars was sorted.
    std::vector<TBar *> m_placed;
    BarLayout::Input m_laidOut; // what placed them, its values aside
    int m_placedTop = 0;
    int m_placedPitch = 0;

    // What AddBarsInSlices has yet to add, and the bar wanted current once
    // it is there.
    struct TPending {
        TBarSource Add;
        std::size_t Count = 0;
        std::size_t Next = 0;
        std::size_t Slice = 0;
        TBarWanted Wanted;
        const TBar *Provisional = nullptr; // current until the wanted bar comes
    };
    std::unique_ptr<TPending> m_pending;
    QTimer *m_sliceTimer = nullptr;

    TBar *m_current = nullptr;         // nullptr: the first of Bars
    TBar *m_showAfterLayout = nullptr; // made current before it had a place
    TBar *m_pressed = nullptr;         // under a button held since its press
    bool m_leftPressed = false;        // a left press on m_pressed, no release yet
    bool m_handCursor = false;
};
