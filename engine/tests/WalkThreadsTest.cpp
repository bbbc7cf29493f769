/*
 * Checks WorkersInFlight against a table: the current allowance, its lower and upper limits and a
 * share of time go in, and the new allowance is expected back.
 */
#include "WalkThreads.h"

#include <gtest/gtest.h>

TEST(WalkThreads, WorkersInFlightFollowTheProcessors)
{
    struct TCase {
        const char *Name;
        // Most may be below Fewest, as in the row with 2 and 1; the expected answer is then Most.
        unsigned Allowed, Fewest, Most;
        double Share;
        unsigned Expected;
    };
    const TCase cases[] = {
        {"idle doubles", 2, 2, 8, 0.2, 4},
        {"waiting a fifth of the time doubles", 2, 2, 8, 0.8, 4},
        {"idle stops at every thread", 4, 2, 6, 0.0, 6},
        {"busy halves", 8, 2, 8, 0.99, 4},
        {"busy stops at one a core", 2, 2, 8, 1.0, 2},
        {"waiting now and then keeps", 4, 2, 8, 0.9, 4},
        {"fewer threads than cores", 2, 2, 1, 0.1, 1},
        {"a count out of range is brought back", 0, 2, 8, 0.9, 2},
        {"more than the threads is brought back", 100, 2, 8, 0.9, 8},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(WorkersInFlight(c.Allowed, c.Fewest, c.Most, c.Share), c.Expected) << c.Name;
}
