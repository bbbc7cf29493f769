#include "ProcessorShare.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace {

std::int64_t Now(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace

TProcessorShare::TProcessorShare()
    : wallAt_(Now(CLOCK_MONOTONIC)), processorAt_(Now(CLOCK_PROCESS_CPUTIME_ID)),
      cores_(std::max(1u, std::thread::hardware_concurrency()))
{
}

std::optional<double> TProcessorShare::Sample()
{
    // The monotonic clock is read without entering the kernel; the
    // process's processor time is not, so it is read only once per interval.
    const std::int64_t wall = Now(CLOCK_MONOTONIC);
    if (wall - wallAt_ < IntervalNs)
        return std::nullopt;
    const std::int64_t processor = Now(CLOCK_PROCESS_CPUTIME_ID);
    const double share = static_cast<double>(processor - processorAt_) / (static_cast<double>(wall - wallAt_) * cores_);
    wallAt_ = wall;
    processorAt_ = processor;
    return share;
}
