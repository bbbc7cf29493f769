#pragma once
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TRunHints;

// What a run's bars are made from while the graph adds them a slice at a
// time: the records, in the order the bars take, and the measures that
// place every label's arrow in one column.
struct TRunBars {
    std::shared_ptr<TRunHints> Hints;
    // The indices of the records that get bars, in display order.
    std::vector<std::uint32_t> Order;
    // The width of each distinct size text, by LeadKey.
    std::unordered_map<std::string, int> LeadWidths;
    int ArrowColumn = 0;
    std::int64_t LooseFiles = 0;

    // The size text and arrow of record `i`, marked "at least" when its
    // total misses folders it could not read.
    QString Lead(std::size_t i) const;
    std::string LeadKey(std::size_t i) const;
};
