#pragma once
#include "BarEvents.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>

class TBarGraph;

// One bar of a TBarGraph: a gradient strip whose length is proportional to
// its value, a thin outline and a label. A bar is plain data, no widget: the
// graph paints the bars in sight and turns mouse, keyboard and tool tip
// events on its own area into events of the bar under them, the way a list
// view does with its rows. So a folder of many thousand subfolders costs
// little more than the records themselves.
//
// Only TBarGraph::AddBar creates bars; the graph owns them, and a bar lives
// until the next ClearBars (or, when a bar's own handler clears the graph,
// until that handler has returned).
//
// The properties are plain stored values: writing one after the bar was added
// changes nothing else and shows only when the bar is next painted.
class TBar {
    // Lets only the graph make bars, while its container constructs them.
    class TMadeByGraph {
        friend class TBarGraph;
        TMadeByGraph() = default;
    };

public:
    TBar(TBarGraph *graph, TMadeByGraph) : m_graph(graph) {}
    TBar(const TBar &) = delete;
    TBar &operator=(const TBar &) = delete;

    double Value() const { return m_value; }
    void SetValue(double value) { m_value = value; }

    const QString &BarLabel() const { return m_barLabel; }
    void SetBarLabel(const QString &label) { m_barLabel = label; }
    // A short text drawn right after the label in a colour of its own, such
    // as a folder's change since an earlier count; empty for none.
    const QString &LabelSuffix() const { return m_labelSuffix; }
    QColor LabelSuffixColour() const { return m_labelSuffixColour; }
    void SetLabelSuffix(const QString &suffix, const QColor &colour)
    {
        m_labelSuffix = suffix;
        m_labelSuffixColour = colour;
    }

    // A datum of the caller's, kept as bytes: paths on Linux need not be
    // valid UTF-8.
    const std::string &StringData() const { return m_stringData; }
    void SetStringData(const std::string &data) { m_stringData = data; }

    // A reference of the caller's; the bar neither uses nor frees it.
    void *Obj() const { return m_obj; }
    void SetObj(void *obj) { m_obj = obj; }

    // Kept for the caller; painting does not use it.
    QColor Colour() const { return m_colour; }
    void SetColour(const QColor &colour) { m_colour = colour; }

    // Left edge of the label, in pixels from the bar's own left edge.
    int XOffset() const { return m_xOffset; }
    void SetXOffset(int xOffset) { m_xOffset = xOffset; }

    // The hint text, shown as the bar's tool tip while ShowHint is on: the
    // one set, or when none was set the one the graph's hint maker writes
    // now. Thousands of bars are seldom all pointed at, so a caller may
    // leave their hints to be written when asked for.
    QString Hint() const;
    void SetHint(const QString &hint) { m_hint = hint; }
    // A number of the caller's, such as the index of the record the bar was
    // made from, for the hint maker to find it by.
    std::uint32_t Key() const { return m_key; }
    void SetKey(std::uint32_t key) { m_key = key; }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }
    // The tool tip as the graph shows it: empty while ShowHint is off; a
    // label cut short comes first, whole, then the hint.
    QString ToolTip() const;

    // The label's font and colour, copied from the graph when the bar was
    // added (a font is shared, not copied, until one of them changes). An
    // invalid colour stands for the graph's text colour.
    const QFont &CanvasFont() const { return m_canvasFont; }
    void SetCanvasFont(const QFont &font) { m_canvasFont = font; }
    QColor FontColour() const { return m_fontColour; }
    void SetFontColour(const QColor &colour) { m_fontColour = colour; }

    // Length of the gradient part in pixels, set by every layout of the graph.
    int PaintedLength() const { return m_paintedLength; }

    // Where the last layout of the graph put the bar, in the graph's pixels;
    // empty until the bar has been laid out.
    const QRect &Bounds() const { return m_bounds; }
    int Width() const { return m_bounds.width(); }
    int Height() const { return m_bounds.height(); }

    TBarGraph *Graph() const { return m_graph; }

    // Whether the graph has the keyboard focus and this is its current bar:
    // the label is then drawn bold and underlined.
    bool Focused() const;

    // The label's font, bold and underlined when focused.
    QFont LabelFont(bool focused) const;

    // The label as painted: cut to the bar's width with "…" when it does not
    // fit. The tool tip then starts with the whole label.
    QString ShownLabel(const QFontMetrics &metrics) const;
    bool LabelCut() const;

    // What the label is painted in: over the strip, and past it over the
    // graph's background. Each is the label's colour, darkened or lightened
    // as little as it takes to keep a contrast of 4.5 : 1 against what is
    // under the glyphs.
    // The suffix likewise keeps its own colour only as far as it reads.
    struct TLabelColours {
        QColor OnStrip;
        QColor OnBackground;
        QColor SuffixOnStrip;
        QColor SuffixOnBackground;
    };
    TLabelColours LabelColours() const;

private:
    friend class TBarGraph;

    // `wanted`, readable on the strip's pixels under [left, right) of the
    // bar; nothing when no strip lies there.
    QColor ReadableOnStrip(const QColor &wanted, int left, int right) const;

    TBarGraph *m_graph;
    double m_value = 0;
    QString m_barLabel;
    QString m_labelSuffix;
    QColor m_labelSuffixColour;
    std::string m_stringData;
    void *m_obj = nullptr;
    QColor m_colour;
    QString m_hint;
    QFont m_canvasFont;
    QColor m_fontColour;
    QRect m_bounds{0, 0, 0, 0};
    int m_xOffset = 0;
    int m_paintedLength = 0;
    // Which of the graph's handler sets this bar answers with: the handlers
    // as they were when it was added.
    std::uint32_t m_handlers = 0;
    std::uint32_t m_key = 0;
    bool m_showHint = false;
};
