/*
 * Keeps a folder's totals, one for each pair of filter and measure, with the folders that could
 * not be read and the linked files that belong to a total. Lookups and changes go through IndexOf,
 * a linear search. Unreadable and linked data sit in a separate allocation, rare_, which exists
 * only while it holds something; the setters create and drop it, and the getters hand out shared
 * empty values when it is absent.
 */
#include "Dirspan.h"

#include "RoutineTrail.h"

void TUnreadable::Add(std::string path, int error)
{
    // Count goes on rising after First is full, so it may exceed the number of paths listed.
    ++Count;
    if (error == kNotResponding)
        ++NotResponding;
    if (First.size() < Kept)
        First.emplace_back(std::move(path), error);
}

void TUnreadable::Add(const TUnreadable &other)
{
    // The counts are summed in full even when only some of the other's paths, or none, still fit
    // in First.
    Count += other.Count;
    NotResponding += other.NotResponding;
    for (const auto &entry : other.First)
        if (First.size() < Kept)
            First.push_back(entry);
}

namespace {

// The getters return references, so they need objects that outlive the call when rare_ is null.
const TUnreadable kNoneUnreadable;
const TSharedLinkedFiles kNoneLinked;

} // namespace

TDirspan::TFilterSize::TFilterSize(std::string filter, Size value, TMeasure measure, TUnreadable unreadable,
                                   TSharedLinkedFiles linked)
    : Filter(std::move(filter)), Value(value), Measure(measure)
{
    SetUnreadable(std::move(unreadable));
    SetLinked(std::move(linked));
}

// rare_ has a single owner, so a copy gets an allocation of its own and later changes to one do
// not show in the other.
TDirspan::TFilterSize::TFilterSize(const TFilterSize &other)
    : Filter(other.Filter), Value(other.Value), Measure(other.Measure),
      rare_(other.rare_ ? std::make_unique<TRare>(*other.rare_) : nullptr)
{
}

// The argument is taken by value, so any copying is over before this object is touched. The swaps
// then leave the old contents to be freed with the argument.
TDirspan::TFilterSize &TDirspan::TFilterSize::operator=(TFilterSize other) noexcept
{
    Filter.swap(other.Filter);
    Value = other.Value;
    Measure = other.Measure;
    rare_.swap(other.rare_);
    return *this;
}

const TUnreadable &TDirspan::TFilterSize::Unreadable() const noexcept
{
    return rare_ ? rare_->Unreadable : kNoneUnreadable;
}

const TSharedLinkedFiles &TDirspan::TFilterSize::Linked() const noexcept
{
    return rare_ ? rare_->Linked : kNoneLinked;
}

void TDirspan::TFilterSize::SetUnreadable(TUnreadable unreadable)
{
    // Nothing to store and nothing to replace, so no allocation. When rare_ exists, an empty value
    // must still go on to overwrite the old one.
    if (!rare_ && unreadable.Count == 0 && unreadable.First.empty())
        return;
    if (!rare_)
        rare_ = std::make_unique<TRare>();
    rare_->Unreadable = std::move(unreadable);
    DropRareIfEmpty();
}

void TDirspan::TFilterSize::SetLinked(TSharedLinkedFiles linked)
{
    // An empty list is stored as null, since DropRareIfEmpty tests only for null.
    if (linked && linked->empty())
        linked.reset();
    if (!rare_ && !linked)
        return;
    if (!rare_)
        rare_ = std::make_unique<TRare>();
    rare_->Linked = std::move(linked);
    DropRareIfEmpty();
}

void TDirspan::TFilterSize::DropRareIfEmpty() noexcept
{
    if (rare_ && rare_->Unreadable.Count == 0 && rare_->Unreadable.First.empty() && !rare_->Linked)
        rare_.reset();
}

TDirspan::TDirspan(std::string_view filter, Size size, TMeasure measure, TUnreadable unreadable,
                   TSharedLinkedFiles linked)
{
    FilterSizes.emplace_back(std::string(filter), size, measure, std::move(unreadable), std::move(linked));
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
    // 0 also stands for a total that is not known; FilterHasSizeInfo or Find tells the two apart.
    return i < 0 ? 0 : FilterSizes[i].Value;
}

const TDirspan::TFilterSize *TDirspan::Find(std::string_view filter, TMeasure measure) const
{
    const int i = IndexOf(filter, measure);
    // The pointer leads into FilterSizes and does not survive adding or removing a total.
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
        FilterSizes.emplace_back(std::string(filter), size, measure, std::move(unreadable), std::move(linked));
    } else {
        // Replaced in place, so the pair keeps a single entry. Empty arguments clear the
        // unreadable and linked data of the earlier total.
        FilterSizes[i].Value = size;
        FilterSizes[i].SetUnreadable(std::move(unreadable));
        FilterSizes[i].SetLinked(std::move(linked));
    }
}
