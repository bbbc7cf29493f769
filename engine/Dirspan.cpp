#include "Dirspan.h"

#include "RoutineTrail.h"

TDirspan::TDirspan(std::string_view filter, Size size)
{
    FilterSizes.push_back({std::string(filter), size});
}

int TDirspan::IndexOf(std::string_view filter) const
{
    for (std::size_t i = 0; i < FilterSizes.size(); ++i)
        if (FilterSizes[i].Filter == filter)
            return static_cast<int>(i);
    return -1;
}

bool TDirspan::FilterHasSizeInfo(std::string_view filter) const
{
    Trail::Set("FilterHasSizeInfo");
    return IndexOf(filter) >= 0;
}

Size TDirspan::GetFilterSize(std::string_view filter) const
{
    Trail::Set("GetFilterSize");
    const int i = IndexOf(filter);
    return i < 0 ? 0 : FilterSizes[i].Value;
}

void TDirspan::RemoveSizeInfo(std::string_view filter)
{
    Trail::Set("RemoveSizeInfo");
    const int i = IndexOf(filter);
    if (i >= 0)
        FilterSizes.erase(FilterSizes.begin() + i);
}

void TDirspan::SetFilterSize(std::string_view filter, Size size)
{
    Trail::Set("SetFilterSize");
    const int i = IndexOf(filter);
    if (i < 0)
        FilterSizes.push_back({std::string(filter), size});
    else
        FilterSizes[i].Value = size;
}
