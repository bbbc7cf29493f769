/*
 * Converts between a QFont's size and a signed pixel height whose sign is dropped on setting.
 */
#include "FontHeight.h"

#include <QFontInfo>
#include <cstdlib>

int FontHeight(const QFont &font)
{
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    // pixelSize() is -1 for a font sized in points, so QFontInfo supplies the resolved size.
    return -QFontInfo(font).pixelSize();
}

void SetFontHeight(QFont &font, int height)
{
    if (height != 0)
        font.setPixelSize(std::abs(height));
}
