/*
 * Keeps the designed place when it fits whole or the area is empty, and centres the window
 * otherwise.
 */
#include "WindowPlacement.h"

#include <algorithm>

QRect PlaceWindow(const QRect &designed, const QRect &available)
{
    if (available.isEmpty() || available.contains(designed))
        return designed;
    QRect placed(QPoint(0, 0), designed.size());
    placed.moveCenter(available.center());
    // Centred, a window 1000 wide on an area 800 wide starts about 100 left of it; this moves it
    // back to the edge.
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed;
}
