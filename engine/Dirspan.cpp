#include "Dirspan.h"

#include "RoutineTrail.h"

void TUnreadable::Add(std::string path, int error)
{
    ++Count;
    if (First.size() < Kept)
        First.emplace_back(std::move(path), error);
}

void TUnreadable::Add(const TUnreadable &other)
{
    Count += other.Count;
    for (const auto &entry : other.First)
        if (First.size() < Kept)
            First.push_back(entry);
}

TDirspan::TDirspan(std::string_view filter, Size size, TMeasure measure, TUnreadable unreadable,
                   TSharedLinkedFiles linked)
{
    FilterSizes.push_back({std::string(filter), size, measure, std::move(unreadable), std::move(linked)});
}

int TDirspan::IndexOf(std::string_view filter, TMeasure measure) const
{
    for (std::size_t i = 0; i < FilterSizes.size(); ++i)
        if (FilterSizes[i].Filter == filter && FilterSizes[i].Measure == measure)
            return static_cast<int>(i);
    return -1;
}

bool TDirspan::FilterHasSizeInfo(std::string_view filter, TMeasure measure) const
{
    Trail::Set("FilterHasSizeInfo");
    return IndexOf(filter, measure) >= 0;
}

Size TDirspan::GetFilterSize(std::string_view filter, TMeasure measure) const
{
    Trail::Set("GetFilterSize");
    const int i = IndexOf(filter, measure);
    return i < 0 ? 0 : FilterSizes[i].Value;
}

const TDirspan::TFilterSize *TDirspan::Find(std::string_view filter, TMeasure measure) const
{
    const int i = IndexOf(filter, measure);
    return i < 0 ? nullptr : &FilterSizes[i];
}

void TDirspan::RemoveSizeInfo(std::string_view filter, TMeasure measure)
{
    Trail::Set("RemoveSizeInfo");
    const int i = IndexOf(filter, measure);
    if (i >= 0)
        FilterSizes.erase(FilterSizes.begin() + i);
}

void TDirspan::SetFilterSize(std::string_view filter, Size size, TMeasure measure, TUnreadable unreadable,
                             TSharedLinkedFiles linked)
{
    Trail::Set("SetFilterSize");
    const int i = IndexOf(filter, measure);
    if (i < 0) {
        FilterSizes.push_back({std::string(filter), size, measure, std::move(unreadable), std::move(linked)});
    } else {
        FilterSizes[i].Value = size;
        FilterSizes[i].Unreadable = std::move(unreadable);
        FilterSizes[i].Linked = std::move(linked);
    }
}
