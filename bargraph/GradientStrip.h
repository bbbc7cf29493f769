#pragma once
#include <QColor>
#include <QImage>

// A one-pixel-high strip running linearly from `left` at its first pixel to
// `right` at its last, each channel rounded to the nearest level.
QImage MakeGradientStrip(const QColor &left, const QColor &right, int width = 256);

// The strip the bars are filled with: light blue RGB(127, 178, 255) to near
// white RGB(249, 251, 255) over 256 pixels.
QImage MakeBarGradientStrip();
