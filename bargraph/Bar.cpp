#include "Bar.h"

#include "BarGraph.h"
#include "Contrast.h"

#include <QImage>
#include <algorithm>
#include <vector>

QString TBar::Hint() const
{
    if (!m_hint.isEmpty())
        return m_hint;
    return m_graph->HintMaker() ? m_graph->HintMaker()(*this) : QString();
}

QString TBar::ToolTip() const
{
    if (!m_showHint)
        return {};
    const QString hint = Hint();
    // A label cut short is shown whole in the hint.
    return LabelCut() ? m_barLabel + (hint.isEmpty() ? QString() : "\n" + hint) : hint;
}

bool TBar::Focused() const
{
    return m_graph->FocusedBar() == this;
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
    const int room = Width() - m_xOffset;
    if (metrics.horizontalAdvance(m_barLabel) <= room)
        return m_barLabel;
    return metrics.elidedText(m_barLabel, Qt::ElideRight, std::max(0, room));
}

bool TBar::LabelCut() const
{
    // Judged in the focused font, the wider one, so that the hint does not
    // change as the focus comes and goes.
    // A bar not laid out yet has no width to cut the label to.
    if (Width() <= 0)
        return false;
    const QFontMetrics metrics(LabelFont(true), m_graph);
    return metrics.horizontalAdvance(m_barLabel) > Width() - m_xOffset;
}

QColor TBar::ReadableOnStrip(const QColor &wanted, int left, int right) const
{
    const TImageList *list = m_graph->BarGradiantImageList();
    QImage strip;
    const int length = m_paintedLength;
    if (!list || length <= 0 || !list->GetBitmap(m_graph->BarGradImageListIndex(), strip) || strip.isNull())
        return {};
    // The part of the strip under the text, as the stretched strip shows it.
    left = std::clamp(left, 0, length - 1);
    right = std::clamp(right, left + 1, length);
    std::vector<QColor> under;
    under.reserve(static_cast<std::size_t>(right - left) + 1);
    for (int x = left; x < right; ++x)
        under.emplace_back(strip.pixel(static_cast<int>(static_cast<long long>(x) * strip.width() / length), 0));
    return Contrast::Readable(wanted, under);
}

TBar::TLabelColours TBar::LabelColours() const
{
    const QColor wanted = m_fontColour.isValid() ? m_fontColour : m_graph->TextColour();
    const QColor background = m_graph->BackgroundColour();
    TLabelColours colours;
    colours.OnBackground = Contrast::Readable(wanted, background);
    colours.SuffixOnBackground =
        m_labelSuffixColour.isValid() ? Contrast::Readable(m_labelSuffixColour, background) : colours.OnBackground;

    const QFontMetrics metrics(LabelFont(Focused()), m_graph);
    const int labelEnd = m_xOffset + metrics.horizontalAdvance(ShownLabel(metrics));
    const QColor onStrip = ReadableOnStrip(wanted, m_xOffset, labelEnd);
    colours.OnStrip = onStrip.isValid() ? onStrip : colours.OnBackground;
    const QColor suffixOnStrip =
        m_labelSuffix.isEmpty() || !m_labelSuffixColour.isValid()
            ? QColor()
            : ReadableOnStrip(m_labelSuffixColour, labelEnd, labelEnd + metrics.horizontalAdvance(m_labelSuffix));
    colours.SuffixOnStrip = suffixOnStrip.isValid() ? suffixOnStrip : colours.SuffixOnBackground;
    return colours;
}
