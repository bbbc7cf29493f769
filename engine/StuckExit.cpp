/*
 * Flushes stdio by hand before the descriptors close, as _Exit leaves buffered output unwritten.
 */
#include "StuckExit.h"

#include "WalkPool.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void ExitIfWorkersStuck(int status) noexcept
{
    if (TWalkPool::StuckWorkers() == 0)
        return;
    std::fflush(nullptr);
    ::close_range(0, UINT_MAX, 0);
    std::_Exit(status);
}
