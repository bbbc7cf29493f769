#pragma once
#include <cstdint>
#include <optional>

// The share of the processors this process used since the last sample, from
// 0 (all idle in it) to about 1 (every core busy with it). Not thread-safe:
// one caller at a time.
class TProcessorShare {
public:
    TProcessorShare();
    // Nothing until Interval has passed since the last sample: a shorter
    // stretch says more about the scheduler's tick than about the walk.
    std::optional<double> Sample();

    static constexpr std::int64_t IntervalNs = 20'000'000;

private:
    std::int64_t wallAt_ = 0;
    std::int64_t processorAt_ = 0;
    unsigned cores_ = 1;
};
