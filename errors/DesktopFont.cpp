/*
 * Measures the desktop font against the design font and multiplies pixel sizes by the result. The
 * overloads without a scale ask for it anew on each call.
 */
#include "DesktopFont.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace DesktopFont {

double ScaleFor(const QFont &desktop)
{
    double scale = 1.0;
    // Qt reports -1 for the unit a font was not sized in, so points are tried before pixels; 13.5
    // points give 1.5.
    if (desktop.pointSizeF() > 0)
        scale = desktop.pointSizeF() / kDesignPoints;
    else if (desktop.pixelSize() > 0)
        scale = desktop.pixelSize() / kDesignPixels;
    return std::max(1.0, scale);
}

double Scale()
{
    return ScaleFor(QGuiApplication::font());
}

int Scaled(int designPixels, double scale)
{
    return static_cast<int>(std::lround(designPixels * scale));
}

int Scaled(int designPixels)
{
    return Scaled(designPixels, Scale());
}

QFont PixelFont(const QString &family, int designPixels, double scale)
{
    QFont font(family);
    font.setPixelSize(std::max(1, Scaled(designPixels, scale)));
    return font;
}

QFont PixelFont(const QString &family, int designPixels)
{
    return PixelFont(family, designPixels, Scale());
}

} // namespace DesktopFont
