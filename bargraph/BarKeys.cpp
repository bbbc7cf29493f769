/*
 * Turns a navigation key into a bar index by stepping from the current index and clamping the
 * result.
 */
#include "BarKeys.h"

#include <Qt>
#include <algorithm>

int NextBarIndex(int key, int current, int count, int barsPerPage)
{
    if (count <= 0)
        return -1;
    const int page = std::max(1, barsPerPage);
    int next;
    switch (key) {
    case Qt::Key_Up:
        next = current - 1;
        break;
    case Qt::Key_Down:
        next = current + 1;
        break;
    case Qt::Key_PageUp:
        next = current - page;
        break;
    case Qt::Key_PageDown:
        next = current + page;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        return -1;
    }
    // Up on bar 0 gives -1, which has to become 0 here because callers read -1 as a key not
    // handled.
    return std::clamp(next, 0, count - 1);
}
