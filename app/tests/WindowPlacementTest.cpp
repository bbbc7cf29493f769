/*
 * Checks PlaceWindow against a table of free screen areas: a window that lies wholly inside the
 * area stays where it was designed, any other is centred in it, and one too large is held at the
 * left or top edge. Without a known screen it stays put, and its size is the same in every case.
 */
#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TPlacementCase {
    const char *screen;
    QRect designed, available, placed;
};

std::string Text(const QRect &r)
{
    // Compared as text so that a failure shows position and size in plain numbers.
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(WindowPlacement, StaysWhereDesignedOnlyWhenWhollyOnTheScreen)
{
    // The window as designed: frame at 569,190, 632 x 486 inside a usual
    // frame of 8 x 32.
    const QRect designed(569, 190, 640, 518);
    // The designed window ends at 569 + 640 = 1209 and 190 + 518 = 708, so that area just holds
    // it. One pixel less and it is centred: (1208 - 640) / 2 = 284 and (708 - 518) / 2 = 95.
    const TPlacementCase cases[] = {
        {"1920x1080, panel at the bottom", designed, QRect(0, 0, 1920, 1050), designed},
        {"1280x1024", designed, QRect(0, 0, 1280, 1024), designed},
        {"exactly wide and high enough", designed, QRect(0, 0, 1209, 708), designed},
        {"one pixel too narrow", designed, QRect(0, 0, 1208, 708), QRect(284, 95, 640, 518)},
        {"1024x768, panel at the top", designed, QRect(0, 28, 1024, 740), QRect(192, 139, 640, 518)},
        {"1920x1080 at scale factor 2", designed, QRect(0, 0, 960, 525), QRect(160, 4, 640, 518)},
        {"right-hand screen of two", designed, QRect(1920, 0, 1280, 1024), QRect(2240, 253, 640, 518)},
        {"panel over the designed place", designed, QRect(600, 0, 1320, 1080), QRect(940, 281, 640, 518)},
        // Larger than the screen: the title bar stays reachable.
        {"800x480", designed, QRect(0, 0, 800, 480), QRect(80, 0, 640, 518)},
        {"640x400 with a panel at the left", designed, QRect(40, 0, 600, 400), QRect(40, 0, 640, 518)},
        {"no screen known", designed, QRect(), designed},
    };
    for (const TPlacementCase &c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect placed = PlaceWindow(c.designed, c.available);
        EXPECT_EQ(Text(placed), Text(c.placed));
        EXPECT_EQ(placed.size(), c.designed.size());
        // Only an area at least as large as the window can contain it.
        if (c.available.isValid() && c.available.width() >= placed.width() &&
            c.available.height() >= placed.height()) {
            EXPECT_TRUE(c.available.contains(placed)) << Text(placed);
        }
    }
}

} // namespace
