#pragma once
#include <cstdint>

// A day in seconds, the unit of the count history's times.
inline constexpr std::int64_t kDay = 24 * 60 * 60;
