/*
 * Works out bar graph geometry from plain numbers and keeps no state between calls. Compute
 * settles the largest value first, since the scale and the bar lengths depend on it, then stacks
 * title, margins and bars. Sums are formed in 64 bits and narrowed by Saturate, while doubles
 * become pixels through ToPixels. SamePlaces compares two inputs, so that appended bars can be
 * placed alone.
 */
#include "BarLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace BarLayout {
namespace {

constexpr double kIntMin = std::numeric_limits<int>::min();
constexpr double kIntMax = std::numeric_limits<int>::max();

int Saturate(std::int64_t v)
{
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Converts an already integral double; converting NaN or an out-of-range
// double to int directly would be undefined.
int ToPixels(double integral)
{
    if (std::isnan(integral))
        return 0;
    if (integral <= kIntMin)
        return std::numeric_limits<int>::min();
    if (integral >= kIntMax)
        return std::numeric_limits<int>::max();
    return static_cast<int>(integral);
}

} // namespace

int RoundPixels(double value)
{
    // nearbyint follows the default rounding mode, which is to nearest, ties
    // to even; std::round would send halves away from zero.
    return ToPixels(std::nearbyint(value));
}

int CeilPixels(double value)
{
    return ToPixels(std::ceil(value));
}

double MaxValueOf(const std::vector<double> &values)
{
    if (values.empty())
        return 0;
    // A NaN in front stays the result, as no comparison with it holds; a NaN further on is
    // skipped.
    double best = values.front();
    for (double v : values)
        if (v > best)
            best = v;
    return best;
}

int TitleHeight(int titleLines, int fontHeight)
{
    const std::int64_t h = (std::int64_t{titleLines} + 1) * fontHeight;
    return Saturate(h < 0 ? -h : h);
}

int TitleTop(int margin)
{
    return margin / 2;
}

int EnlargedTitleFontHeight(int fontHeight)
{
    return RoundPixels(fontHeight * 1.2);
}

int LabelTop(int barHeight, int textHeight)
{
    // With a bar of 20 and text of 15, 3 pixels are free and the label starts at 2; taller text
    // can give a negative top.
    const std::int64_t free = std::int64_t{barHeight} - textHeight - 2;
    return Saturate(free / 2 + 1);
}

bool NeedsRelayout(int layoutWidth, int newWidth)
{
    return std::llabs(std::int64_t{layoutWidth} - newWidth) > 1;
}

Result Compute(const Input &in)
{
    Result r;
    r.maxValue = in.needMaxValue ? MaxValueOf(in.values) : in.maxValue;
    r.scale = in.scale;

    const std::int64_t twoMargins = 2 * std::int64_t{in.margin};
    if (in.autoScale) {
        const double room = static_cast<double>(std::int64_t{in.width} - twoMargins);
        // NaN compares unequal to everything; it is treated like an empty graph.
        if (r.maxValue == 0 || std::isnan(r.maxValue)) {
            // A largest value of 1 avoids dividing by zero and still makes the graph fill its
            // width.
            r.maxValue = 1.0;
            r.scale = room;
        } else {
            // Width 220 with margins of 10 leaves 200 pixels; a largest value of 50 gives scale 4,
            // so a bar of 25 is painted 100 long.
            r.scale = room / r.maxValue;
        }
    }

    r.titleHeight = TitleHeight(in.titleLines, in.canvasFontHeight);
    const double fullLength = r.maxValue * r.scale;
    r.layoutWidth = Saturate(std::int64_t{CeilPixels(fullLength)} + twoMargins);

    const std::int64_t pitch = std::int64_t{in.barHeight} + in.barSpacing;
    const std::int64_t n = static_cast<std::int64_t>(in.values.size());
    const auto first = static_cast<std::int64_t>(in.first);
    // Counts the bars already placed too, so the height covers the whole graph even when values
    // holds only the appended ones.
    r.height = Saturate(pitch * (first + n) + twoMargins + r.titleHeight);

    const int barWidth = RoundPixels(fullLength);
    const int left = Saturate(std::int64_t{in.margin} + 1);
    r.bars.reserve(in.values.size());
    for (std::int64_t i = 0; i < n; ++i) {
        BarBounds b;
        b.left = left;
        // With title height 32, margin 10 and pitch 25, the bar at index 2 starts at 32 + 10 + 50
        // = 92, whether it is laid out with the others or appended.
        b.top = Saturate(std::int64_t{r.titleHeight} + in.margin + (first + i) * pitch);
        b.width = barWidth;
        b.height = in.barHeight;
        b.paintedLength = RoundPixels(in.values[static_cast<std::size_t>(i)] * r.scale);
        r.bars.push_back(b);
    }
    return r;
}

bool SamePlaces(const Input &before, const Input &now)
{
    // A largest value still to be recomputed can't be compared, so either flag forces a full
    // layout. Under autoScale the scale input is ignored, as Compute derives it from width, margin
    // and largest value.
    return !now.needMaxValue && !before.needMaxValue && before.width == now.width && before.margin == now.margin &&
           before.barHeight == now.barHeight && before.barSpacing == now.barSpacing &&
           before.autoScale == now.autoScale && (now.autoScale || before.scale == now.scale) &&
           before.maxValue == now.maxValue && before.titleLines == now.titleLines &&
           before.canvasFontHeight == now.canvasFontHeight;
}

} // namespace BarLayout
