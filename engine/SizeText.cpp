#include "SizeText.h"

#include "RoutineTrail.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Fixed point with two decimals at a precision of 8 significant digits:
// the value is first rounded to 8 digits, and one with more than 8 digits
// before the point is written in scientific notation instead.
std::string FixedPoint(long double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7Le", value);
    const long double rounded = std::strtold(buffer, nullptr);
    std::snprintf(buffer, sizeof buffer, std::fabs(rounded) >= 1e8L ? "%.7LE" : "%.2Lf", rounded);
    return buffer;
}

} // namespace

std::string ChooseBestSizeScale(long double size)
{
    Trail::Set("ChooseBestSizeScale");
    const char *unit = "Bytes";
    long double value = size;
    if (size >= 1073741824.0L) {
        unit = "Gb";
        value = size / 1073741824.0L;
    } else if (size >= 1048576.0L) {
        unit = "Mb";
        value = size / 1048576.0L;
    } else if (size >= 1024.0L) {
        unit = "Kb";
        value = size / 1024.0L;
    }
    return FixedPoint(value) + " " + unit;
}
