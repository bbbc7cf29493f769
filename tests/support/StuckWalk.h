#pragma once
// For the tests of walks into a file system that stops answering
// (HungMount.h): the stall limit they set, the time they allow beyond it,
// and the wait for the walk's workers that the file system held.
#include "WalkPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kStall{1000};
// What a run may take beyond the stall limit on a loaded machine: only a
// run that never ends fails, however slow.
inline constexpr std::chrono::seconds kMargin{60};

// Workers let go by the file system's end come back and end on their own.
inline void WaitForStuckWorkersToEnd()
{
    for (int i = 0; i < 1000 && TWalkPool::StuckWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TWalkPool::StuckWorkers(), 0);
}
