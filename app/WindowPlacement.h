#pragma once
#include <QRect>

// Where a window goes on a screen whose free area (without panels and docks)
// is `available`: at its designed place when the whole window fits there,
// otherwise the same size centred on that area. A window larger than the
// area keeps its top-left corner, and with it the title bar, inside.
QRect PlaceWindow(const QRect &designed, const QRect &available);
