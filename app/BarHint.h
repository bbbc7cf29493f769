#pragma once
#include "CountChange.h"
#include "Size.h"

#include <QColor>
#include <QString>
#include <optional>

// A bar's hint: the exact byte count with the locale's digit grouping, the
// bar's share of the run's total and, when the folder was counted before a
// Refresh, the change since that count.
QString BarHint(Size size, Size total, std::optional<Size> lastCount);

// The hint's line for the change since an earlier count kept in the count
// history: "+1.21 Gb since 3 Dec 2026, 12 days ago", "unchanged since …",
// "new since …", with "at least " in front when the total now is a lower
// bound. Empty when there was nothing to compare with.
QString ChangeSinceLine(const TCountChange &change, TCountTime then, TCountTime now);

// What Show Changes adds after a bar's name: "  +1.21 Gb", and its colour,
// orange for growth and green for shrink. Empty when unchanged.
QString ChangeLabelText(const TCountChange &change);
QColor ChangeColour(const TCountChange &change);
