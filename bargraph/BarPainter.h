#pragma once
#include <QRect>

class QPainter;
class TBar;

// Paints one bar into `rect` of the painter's device (the bar's bounds in
// its graph): the stretched gradient strip, a silver outline that stops
// where the label is, and the label (cut with "…" when it does not fit) in
// colours that read on the strip and past it, then the label suffix. Nothing
// is drawn outside `rect`. Without a usable strip in the graph's image list
// the bar stays blank, label included.
void PaintBar(QPainter &painter, const TBar &bar, const QRect &rect, bool focused);
