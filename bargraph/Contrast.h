#pragma once
#include <QColor>

#include <span>

// Text colours that stay readable on whatever lies under them, measured as
// WCAG 2 does: the contrast ratio of two colours runs from 1 (the same) to
// 21 (black on white), and 4.5 is the least that body text should have.
namespace Contrast {

inline constexpr double kReadable = 4.5;

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double RelativeLuminance(const QColor &colour);

// (lighter + 0.05) / (darker + 0.05); the order of the two does not matter.
double Ratio(const QColor &a, const QColor &b);

// The lowest ratio of `text` against any of `backgrounds` (21 for none).
double LeastRatio(const QColor &text, std::span<const QColor> backgrounds);

// `wanted` when it reaches `least` against every background; otherwise the
// colour nearest to it, mixed toward black or toward white, that does. When
// no mix reaches it (backgrounds both light and dark) the mix that comes
// closest. The hue is kept as far as the contrast allows, so an orange
// warning stays orange on a light and on a dark background.
QColor Readable(const QColor &wanted, std::span<const QColor> backgrounds, double least = kReadable);

// `wanted` against one background.
QColor Readable(const QColor &wanted, const QColor &background, double least = kReadable);

} // namespace Contrast
