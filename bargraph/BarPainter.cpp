#include "BarPainter.h"

#include "Bar.h"
#include "BarGraph.h"
#include "BarLayout.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const QColor kOutline(192, 192, 192);

} // namespace

void PaintBar(QPainter &painter, const TBar &bar, const QRect &rect, bool focused)
{
    const TBarGraph *graph = bar.Graph();
    const TImageList *list = graph->BarGradiantImageList();
    const int index = graph->BarGradImageListIndex();
    if (!list || index < 0 || index >= list->Count() || rect.isEmpty())
        return;

    // Drawn in the bar's own pixels, clipped to the bar, as a widget of its
    // own would be.
    painter.save();
    painter.translate(rect.topLeft());
    const QRect own(0, 0, rect.width(), rect.height());
    painter.setClipRect(own);

    const int length = bar.PaintedLength();
    const int barHeight = own.height();
    const int xOffset = bar.XOffset();

    const QFont font = bar.LabelFont(focused);
    const QFontMetrics metrics(font, painter.device());
    const QString label = bar.ShownLabel(metrics);
    const int textHeight = std::abs(metrics.height());
    const int top = BarLayout::LabelTop(barHeight, textHeight);
    const int baseline = top + metrics.ascent();
    // Where the glyphs are, ink and advance both, with a pixel to spare.
    const QRect text = QRect(xOffset, top, metrics.horizontalAdvance(label), textHeight)
                           .united(metrics.boundingRect(label).translated(xOffset, baseline))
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
            painter.setClipRegion(QRegion(own).subtracted(QRegion(text)));
        painter.setPen(kOutline);
        painter.setBrush(Qt::NoBrush);
        if (length >= 2 && barHeight >= 2)
            painter.drawRect(QRect(0, 0, length - 1, barHeight - 1));
        else
            painter.fillRect(QRect(0, 0, length, barHeight), kOutline);
        painter.restore();
    }

    if (!label.isEmpty()) {
        // Text drawing leaves the background alone, so the label lies over
        // the strip and, past it, over whatever is behind the bar: each part
        // in a colour that reads on what is under it.
        const TBar::TLabelColours colours = bar.LabelColours();
        painter.setFont(font);
        const QRect onStrip = QRect(0, 0, std::max(0, length), barHeight) & own;
        const QRect pastStrip(std::max(0, length), 0, std::max(0, own.width() - length), barHeight);
        for (const auto &[area, colour] :
             {std::pair{onStrip, colours.OnStrip}, std::pair{pastStrip, colours.OnBackground}}) {
            if (area.isEmpty() || !area.intersects(text))
                continue;
            painter.setClipRect(area);
            painter.setPen(colour);
            painter.drawText(xOffset, baseline, label);
        }
        // The change since an earlier count, in its own colour, after the
        // label: as readable on a dark desktop as on a light one.
        if (!bar.LabelSuffix().isEmpty()) {
            for (const auto &[area, colour] :
                 {std::pair{onStrip, colours.SuffixOnStrip}, std::pair{pastStrip, colours.SuffixOnBackground}}) {
                if (area.isEmpty())
                    continue;
                painter.setClipRect(area);
                painter.setPen(colour);
                painter.drawText(xOffset + metrics.horizontalAdvance(label), baseline, bar.LabelSuffix());
            }
        }
    }
    painter.restore();
}
