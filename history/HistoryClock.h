#pragma once
#include "CountBatch.h"

#include <functional>

// Gives the time of a count; tests give their own.
using THistoryClock = std::function<TCountTime()>;

// Seconds since the epoch by the system clock.
TCountTime SystemNow();
