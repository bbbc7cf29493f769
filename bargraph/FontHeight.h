#pragma once
#include <QFont>

// Font heights as the graph reasons about them: a negative number is the
// character height in pixels (the em size, without internal leading), which
// is what Qt calls the pixel size. The title block's height is computed from
// this number, not from measured line heights.

// The height number of a font: minus its pixel size. A font sized in points
// gives minus the pixel size it is drawn at.
int FontHeight(const QFont &font);

// Sets the character height to |height| pixels; 0 leaves the font as it is.
void SetFontHeight(QFont &font, int height);
