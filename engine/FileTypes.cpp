/*
 * Tallies files and bytes per extension in a hash table keyed by the lower-cased extension, while
 * each row keeps some of the spellings met. Add and Merge feed the table, and Sorted copies its
 * rows out in an order of their own.
 */
#include "FileTypes.h"

#include <algorithm>

const char *const kNoExtension = "(no extension)";

std::string_view ExtensionOf(std::string_view name) noexcept
{
    // The last dot counts: "a.tar.gz" gives "gz". For "name." substr starts just at the end, which
    // is allowed and gives an empty view.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

namespace {

void FoldInto(std::string_view extension, std::string &folded)
{
    folded.assign(extension);
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

void AddSpelling(TFileType &type, std::string_view spelling)
{
    // One binary search finds both a duplicate and the place that keeps the list sorted. Once
    // MaxSpellings are held, a new spelling is dropped, though its files still count.
    const auto at = std::lower_bound(type.Spellings.begin(), type.Spellings.end(), spelling);
    if ((at == type.Spellings.end() || *at != spelling) && type.Spellings.size() < TFileType::MaxSpellings)
        type.Spellings.emplace(at, spelling);
}

} // namespace

std::string FoldExtension(std::string_view extension)
{
    std::string folded;
    FoldInto(extension, folded);
    return folded;
}

std::string TFileType::Label() const
{
    return Extension.empty() ? std::string(kNoExtension) : Extension;
}

void TFileTypes::Add(std::string_view extension, std::int64_t count, Size bytes)
{
    FoldInto(extension, folded_);
    auto found = types_.find(std::string_view(folded_));
    if (found == types_.end()) {
        found = types_.emplace(folded_, TFileType{}).first;
        found->second.Extension = folded_;
    }
    TFileType &type = found->second;
    type.Count += count;
    type.Bytes += bytes;
    if (!extension.empty())
        AddSpelling(type, extension);
}

void TFileTypes::Merge(const TFileTypes &other)
{
    for (const auto &[key, type] : other.types_) {
        // A new key takes a copy of the whole row, so adding the numbers below as well would count
        // them twice.
        auto [at, added] = types_.try_emplace(key, type);
        if (added)
            continue;
        at->second.Count += type.Count;
        at->second.Bytes += type.Bytes;
        for (const std::string &spelling : type.Spellings)
            AddSpelling(at->second, spelling);
    }
}

std::vector<TFileType> TFileTypes::Sorted() const
{
    std::vector<TFileType> sorted;
    sorted.reserve(types_.size());
    for (const auto &[key, type] : types_)
        sorted.push_back(type);
    std::sort(sorted.begin(), sorted.end(), [](const TFileType &a, const TFileType &b) {
        if (a.Bytes != b.Bytes)
            return a.Bytes > b.Bytes;
        if (a.Count != b.Count)
            return a.Count > b.Count;
        // Extensions are unique in the table, so no two rows tie and the order is fully
        // determined.
        return a.Extension < b.Extension;
    });
    return sorted;
}
