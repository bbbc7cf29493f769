#pragma once
#include "Bar.h"
#include "BarEvents.h"
#include "BarSeries.h"
#include "ImageList.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

// How the graph places itself in its parent.
enum class TAlign {
    alNone,  // where the caller puts it, as wide as the layout asks
    alTop,   // left edge 0, as wide as the parent; its vertical position is
             // left to the caller or the scroll area that holds it
};

// A block of bold title lines over a stack of horizontal bars, scaled so that
// the largest value fills the width.
//
// From the keyboard the bars are one stop of the Tab chain: one bar at a time
// takes Tab (the first, or the one that had the focus last), and the arrow,
// page, Home and End keys move the focus between bars. In a QScrollArea the
// bar that gets the focus is scrolled into view.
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
    // colour, a hand cursor, the hint, sky blue as Colour and the four bar
    // handlers as they are now. It has no size until the next layout.
    TBar *AddBar(const QString &label, int xOffset, double value,
                 const std::string &stringData, const QString &hint, void *obj);

    // Removes every bar. Bars is empty and the bars hidden at once; the bars
    // themselves are destroyed when control returns to the event loop, so a
    // bar's own handler may call this.
    void ClearBars();

    // The largest value in `list` (0 when empty).
    double GetMaxValue(const TBarSeries &list) const;

    // Computes the scale, the title height, the graph's own size and every
    // bar's bounds and painted length.
    void LayoutBars();

    // Gives the keyboard focus to the bar at `index` of Bars (clamped to the
    // bars there are; nothing without bars) and makes it the Tab stop. It is
    // scrolled into view now, or after the next layout if it has no place yet.
    void FocusBar(int index);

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
    void SetCanvasFont(const QFont &font) { m_canvasFont = font; }
    QFontMetrics CanvasFontMetrics() const;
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
    TMouseMoveEvent OnBarMouseMove;
    TMouseEvent OnBarMouseDown;
    TBarNotifyEvent OnBarClick;
    TBarNotifyEvent OnBarDblClick;

    // Raised after every resize of the graph.
    TGraphNotifyEvent OnResize;

protected:
    void Paint();
    void HandleSizeMessage();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TBar;
    void BarFocused(TBar *bar);
    void UpdateTabStop();
    void ScrollIntoView(TBar *bar);
    QRect SeenRect() const;
    void ShowSeenBars();
    void ShowBar(TBar *bar);

    void WatchParent();
    void UnwatchParent();
    QRect AlignedBounds(const QRect &asked) const;
    void ApplyAlign();

    TAlign m_align = TAlign::alNone;
    QWidget *m_watchedParent = nullptr;
    QStringList m_title;
    TBarSeries m_bars;
    QFont m_canvasFont;
    QColor m_fontColour;
    int m_margin = 10;
    int m_barHeight = 20;
    int m_barSpacing = 5;
    bool m_autoScale = true;
    double m_scale = 0;
    TImageList *m_imageList = nullptr;
    int m_imageIndex = -1;

    double m_maxValue = 0;
    bool m_needMaxValue = true;
    bool m_needLayout = true;
    int m_layoutWidth = 0;
    int m_titleHeight = 0;
    bool m_sizeUnannounced = false;  // resized while hidden, see showEvent
    QPointer<TBar> m_tabStop;        // the bar Tab reaches; the first when none
    QPointer<TBar> m_showAfterLayout; // focused before it had a place
    // Counts layouts and changes of the bar list, so that a layout can tell
    // whether its own resize started another layout or changed the bars.
    unsigned m_generation = 0;
    // The bars shown now: those in sight and the Tab stop. The others stay
    // hidden, so that a graph of many bars costs the window only what can
    // be seen.
    std::vector<QPointer<TBar>> m_shown;
    // Bars cleared but not yet freed, see ClearBars.
    std::vector<QPointer<QObject>> m_disposals;
};
