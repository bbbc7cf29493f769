#pragma once
#include "Size.h"

#include <QString>
#include <optional>

// A bar's hint: the exact byte count with the locale's digit grouping, the
// bar's share of the run's total and, when the folder was counted before a
// Refresh, the change since that count.
QString BarHint(Size size, Size total, std::optional<Size> lastCount);
