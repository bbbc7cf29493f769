#pragma once
#include "CountBatch.h"

#include <QString>

// When an earlier count was made, as the window says it: in the user's
// language, where the report keeps to English for scripts.
QString CountDateDisplay(TCountTime time);           // "3 Dec 2026"
QString DaysAgoDisplay(TCountTime time, TCountTime now); // "yesterday", "12 days ago"
