#pragma once
#include <QColor>

// Colours the tests paint with or look for in what the graph painted.
inline const QColor kSilver(192, 192, 192);
inline const QColor kWhite(255, 255, 255);
