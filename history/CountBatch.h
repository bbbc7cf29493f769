#pragma once
#include "Dirspan.h"
#include "Size.h"

#include <cstdint>
#include <string>
#include <vector>

// Seconds since the epoch: when a count was made.
using TCountTime = std::int64_t;

// One folder's total as a run counted it.
struct TCountRow {
    std::string Path;            // bytes, without a trailing "/" (except "/")
    Size Total = 0;
    std::int64_t Unreadable = 0; // folders below that could not be read: a lower bound
    bool operator==(const TCountRow &) const = default;
};

// Everything one run counted, written in one transaction.
struct TCountBatch {
    TCountTime Time = 0;
    std::string Filter;
    TMeasure Measure = TMeasure::FileSize;
    std::string Folder; // the run's folder
    std::vector<TCountRow> Rows;
};
