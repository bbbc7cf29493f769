#pragma once
#include <QFont>
#include <QString>

// The program's fonts and sizes are designed in pixels for the desktop's
// default font. When the user's desktop font is larger, they grow in
// proportion; a smaller one leaves them as designed.
namespace DesktopFont {

// The desktop font the design is made for: 9 points, Qt's own default, which
// is 12 pixels at 96 dots per inch.
inline constexpr double kDesignPoints = 9.0;
inline constexpr double kDesignPixels = 12.0;

// How much larger than the design `desktop` is; never below 1.
double ScaleFor(const QFont &desktop);

// ScaleFor the application's font, as the desktop set it.
double Scale();

// A design size in pixels at the desktop's font size.
int Scaled(int designPixels);
int Scaled(int designPixels, double scale);

// `family` at a design height of `designPixels`, grown with the desktop font.
QFont PixelFont(const QString &family, int designPixels);
QFont PixelFont(const QString &family, int designPixels, double scale);

} // namespace DesktopFont
