#pragma once
#include <cstdint>

// A count of bytes. Signed 64-bit, like the totals the program shows.
using Size = std::int64_t;
