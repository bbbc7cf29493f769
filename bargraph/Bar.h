#pragma once
#include "BarEvents.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <string>

class TBarGraph;

// One bar of a TBarGraph: a gradient strip whose length is proportional to
// its value, a thin outline and a label. Only TBarGraph::AddBar creates bars;
// the graph owns them.
//
// The left, right and middle mouse buttons raise OnMouseDown; other buttons
// (a mouse's Back and Forward) are left to the widgets around the graph. With
// the keyboard focus, Enter and Space act as a left click, and the arrow,
// page, Home and End keys move the focus to another bar of the graph.
//
// The properties are plain stored values: writing one after the bar was added
// changes nothing else and shows only when the bar is next painted.
class TBar : public QWidget {
    Q_OBJECT

public:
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

    // The hint (tool tip) text, shown while ShowHint is on.
    const QString &Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);

    // The label's font and colour, copied from the graph when the bar was
    // added. An invalid colour stands for the graph's text colour.
    const QFont &CanvasFont() const { return m_canvasFont; }
    void SetCanvasFont(const QFont &font) { m_canvasFont = font; }
    QColor FontColour() const { return m_fontColour; }
    void SetFontColour(const QColor &colour) { m_fontColour = colour; }

    // Length of the gradient part in pixels, set by every layout of the graph.
    int PaintedLength() const { return m_paintedLength; }

    TBarGraph *Graph() const { return m_graph; }

    // The label as painted: cut to the bar's width with "…" when it does not
    // fit. The hint then starts with the whole label.
    QString ShownLabel(const QFontMetrics &metrics) const;
    bool LabelCut() const;

    // What the label is painted in: over the strip, and past it over the
    // graph's background. Each is the label's colour, darkened or lightened
    // as little as it takes to keep a contrast of 4.5 : 1 against what is
    // under the glyphs.
    struct TLabelColours {
        QColor OnStrip;
        QColor OnBackground;
    };
    TLabelColours LabelColours() const;

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TBarNotifyEvent OnClick;
    TBarNotifyEvent OnDblClick;

protected:
    void Paint();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TBarGraph;
    explicit TBar(TBarGraph *graph);
    void SetPaintedLength(int length) { m_paintedLength = length; }
    void ApplyHint();
    QFont LabelFont(bool focused) const;
    void RaiseMouseDown(QMouseEvent *event);
    void RaiseMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
    void ClickFromKeyboard(Qt::KeyboardModifiers modifiers);

    TBarGraph *m_graph;
    double m_value = 0;
    QString m_barLabel;
    QString m_labelSuffix;
    QColor m_labelSuffixColour;
    std::string m_stringData;
    void *m_obj = nullptr;
    QColor m_colour;
    int m_xOffset = 0;
    QString m_hint;
    bool m_showHint = false;
    QFont m_canvasFont;
    QColor m_fontColour;
    int m_paintedLength = 0;
    bool m_clicked = false;  // a left press started here and no release yet
    // Set by the graph: the order of creation, which is the order among the
    // graph's children, and whether the graph shows the bar now.
    unsigned long long m_serial = 0;
    bool m_inSight = false;
    bool m_wanted = false; // in sight, while the graph works out which bars are
};
