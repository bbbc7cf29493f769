#pragma once
#include <cstddef>
#include <vector>

// The geometry of a bar graph, kept apart from the widgets so that it can be
// checked without painting. All pixel results are 32-bit; intermediate sums are
// formed in 64 bits and saturated, so absurd inputs give huge but defined sizes
// instead of overflowing.
namespace BarLayout {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Not-a-number gives 0; values beyond the 32-bit range saturate.
int RoundPixels(double value);

// Mathematical ceiling, with the same treatment of NaN and range as RoundPixels.
int CeilPixels(double value);

// The largest value, walking from the first one and taking a value only when it
// is strictly greater than the best so far; 0 for an empty list.
double MaxValueOf(const std::vector<double> &values);

// Pixels reserved for the title block: |(lines + 1) * fontHeight|, where a
// negative font height is a character height without leading.
int TitleHeight(int titleLines, int fontHeight);

// Top of the first title line.
int TitleTop(int margin);

// The title block's font height: 1.2 times the graph font's height, rounded.
int EnlargedTitleFontHeight(int fontHeight);

// Top of a bar's label for a text of the given height: centred, one pixel
// lower, with the division truncating toward zero.
int LabelTop(int barHeight, int textHeight);

// Whether a resize to newWidth calls for a new layout: only a change of more
// than one pixel from the width the last layout asked for, so the layout's own
// resize (which may ask for one pixel more than it has) does not start another.
bool NeedsRelayout(int layoutWidth, int newWidth);

struct Input {
    int width = 0;         // the control's current width
    int margin = 10;
    int barHeight = 20;
    int barSpacing = 5;
    bool autoScale = true;
    double scale = 0;      // used as it is when autoScale is off
    double maxValue = 0;   // the largest value as last known
    bool needMaxValue = true;  // recompute maxValue from values first
    int titleLines = 0;
    int canvasFontHeight = 0;
    std::vector<double> values;  // bar values in display order
    // The index of values' first bar: when bars are appended to a layout
    // that stands, only they are placed, below the `first` placed before.
    std::size_t first = 0;
};

struct BarBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int paintedLength = 0;  // length of the gradient part
};

struct Result {
    double maxValue = 0;
    double scale = 0;
    int titleHeight = 0;
    int layoutWidth = 0;    // width the graph asks for
    int height = 0;         // height the graph asks for
    std::vector<BarBounds> bars; // of values, from bar `first` on
};

Result Compute(const Input &in);

// Whether `now` places bars where `before` placed them: the same sizes,
// scale and largest value, the values themselves aside.
bool SamePlaces(const Input &before, const Input &now);

} // namespace BarLayout
