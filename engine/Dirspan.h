#pragma once
#include "Size.h"

#include <string>
#include <string_view>
#include <vector>

// One folder's totals by filter string. Filter strings compare byte for
// byte: "*.JPG" and "*.jpg" select different files, so they must not share a
// total.
class TDirspan {
public:
    struct TFilterSize {
        std::string Filter;
        Size Value;
    };

    TDirspan(std::string_view filter, Size size);

    bool FilterHasSizeInfo(std::string_view filter) const;
    // 0 when no total is held for the filter string.
    Size GetFilterSize(std::string_view filter) const;
    void RemoveSizeInfo(std::string_view filter);
    // Replaces the held total, or appends one after those already held.
    void SetFilterSize(std::string_view filter, Size size);

    // In the order the filter strings were first recorded.
    std::vector<TFilterSize> FilterSizes;

private:
    int IndexOf(std::string_view filter) const;
};
