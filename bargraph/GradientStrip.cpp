/*
 * Builds one-pixel-high images by interpolating each colour channel between two ends.
 */
#include "GradientStrip.h"

#include <cmath>

QImage MakeGradientStrip(const QColor &left, const QColor &right, int width)
{
    if (width <= 0)
        return {};
    QImage strip(width, 1, QImage::Format_RGB32);
    const int last = width - 1;
    auto mix = [last](int a, int b, int x) {
        // A single pixel leaves no distance to divide by, so it takes the left colour.
        if (last == 0)
            return a;
        // For the bar strip, red at x = 128 is 127 + 122 * 128 / 255, about 188.2, stored as 188.
        return static_cast<int>(std::lround(a + (b - a) * static_cast<double>(x) / last));
    };
    for (int x = 0; x < width; ++x) {
        strip.setPixel(x, 0, qRgb(mix(left.red(), right.red(), x),
                                  mix(left.green(), right.green(), x),
                                  mix(left.blue(), right.blue(), x)));
    }
    return strip;
}

QImage MakeBarGradientStrip()
{
    return MakeGradientStrip(QColor(127, 178, 255), QColor(249, 251, 255), 256);
}
