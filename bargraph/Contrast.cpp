/*
 * Measures how well a text colour reads on its backgrounds and, when it falls short, looks for a
 * close substitute. Readable tests the wanted colour first, then walks it toward black and toward
 * white, measuring each mix with LeastRatio, and keeps the shorter walk. Nothing is stored between
 * calls.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

// Undoes the sRGB transfer curve: a straight line near black, a power curve above it, so 0 gives 0
// and 255 gives 1.
double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor &from, const QColor &to, double amount)
{
    auto channel = [amount](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * amount)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// Mixes of `wanted` toward `end` in steps of 1 %: the first that reaches
// `least`, with how far it went; or the end itself, 101 steps away.
std::pair<QColor, int> NearestToward(const QColor &wanted, const QColor &end, std::span<const QColor> backgrounds,
                                      double least)
{
    // Step 0 is left out because Readable has already tested the unmixed colour. The 101 returned
    // on failure lies above every real step, which is how Readable tells a miss from a hit at 100.
    for (int step = 1; step <= 100; ++step) {
        const QColor mixed = Mix(wanted, end, step / 100.0);
        if (LeastRatio(mixed, backgrounds) >= least)
            return {mixed, step};
    }
    return {end, 101};
}

} // namespace

double RelativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

double Ratio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double LeastRatio(const QColor &text, std::span<const QColor> backgrounds)
{
    // No pair can exceed 21, since (1 + 0.05) / (0 + 0.05) = 21, so starting there never hides a
    // background's ratio.
    double least = 21.0;
    for (const QColor &background : backgrounds)
        least = std::min(least, Ratio(text, background));
    return least;
}

QColor Readable(const QColor &wanted, std::span<const QColor> backgrounds, double least)
{
    const QColor opaque = wanted.toRgb();
    if (LeastRatio(opaque, backgrounds) >= least)
        return opaque;
    const auto [darker, darkSteps] = NearestToward(opaque, Qt::black, backgrounds, least);
    const auto [lighter, lightSteps] = NearestToward(opaque, Qt::white, backgrounds, least);
    // Fewer steps mean less change to the wanted colour; a tie goes to the darker mix.
    if (darkSteps <= 100 || lightSteps <= 100)
        return darkSteps <= lightSteps ? darker : lighter;
    // Nothing reaches it: the better of black and white.
    return LeastRatio(Qt::black, backgrounds) >= LeastRatio(Qt::white, backgrounds) ? QColor(Qt::black)
                                                                                     : QColor(Qt::white);
}

QColor Readable(const QColor &wanted, const QColor &background, double least)
{
    return Readable(wanted, std::span<const QColor>(&background, 1), least);
}

} // namespace Contrast
