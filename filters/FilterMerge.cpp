#include "FilterMerge.h"

#include "CaseFold.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace FilterSet {
namespace {

constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// Where one name stands in each of the three lists.
struct TNamePlaces {
    std::size_t Base = kAbsent;
    std::size_t Mine = kAbsent;
    std::size_t Theirs = kAbsent;
};

using TNameTable = std::unordered_map<std::string, TNamePlaces>;

// Enters every line of `lines` under its name, in the field `place` of its
// entry; false when two lines share a name. `entries` receives each line's
// entry.
bool EnterNames(const FilterLines &lines, std::size_t TNamePlaces::*place, TNameTable &table,
                std::vector<TNamePlaces *> *entries)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TNamePlaces &entry = table[NameKey(NameOf(lines[i]))];
        if (entry.*place != kAbsent)
            return false;
        entry.*place = i;
        if (entries != nullptr)
            entries->push_back(&entry);
    }
    return true;
}

} // namespace

std::optional<TMergedFilters> MergeFilterEdits(const FilterLines &base, const FilterLines &mine,
                                               const FilterLines &theirs)
{
    TNameTable table;
    table.reserve(std::max({base.size(), mine.size(), theirs.size()}) + 16);
    std::vector<TNamePlaces *> mineEntries, theirEntries;
    mineEntries.reserve(mine.size());
    theirEntries.reserve(theirs.size());
    if (!EnterNames(base, &TNamePlaces::Base, table, nullptr) ||
        !EnterNames(mine, &TNamePlaces::Mine, table, &mineEntries) ||
        !EnterNames(theirs, &TNamePlaces::Theirs, table, &theirEntries))
        return std::nullopt;

    // Whether this window added, changed or removed the name.
    auto editedByMe = [&](const TNamePlaces &e) {
        if (e.Base == kAbsent)
            return e.Mine != kAbsent;
        return e.Mine == kAbsent || mine[e.Mine] != base[e.Base];
    };
    // Whether `theirs` holds the name as `base` had it (absent from both counts).
    auto keptByThem = [&](const TNamePlaces &e) {
        if (e.Base == kAbsent || e.Theirs == kAbsent)
            return e.Base == e.Theirs;
        return theirs[e.Theirs] == base[e.Base];
    };

    TMergedFilters merged;

    // My edited lines that `theirs` lacks, each to stand after the nearest
    // line before it in `mine` that `theirs` has: (that line's place in
    // `theirs` + 1, or 0 for the top; the line in `mine`).
    std::vector<std::pair<std::size_t, std::size_t>> inserted;
    std::size_t slot = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const TNamePlaces &e = *mineEntries[i];
        if (e.Theirs != kAbsent) {
            slot = e.Theirs + 1;
            continue;
        }
        if (!editedByMe(e))
            continue; // they removed it and I did not touch it
        if (!keptByThem(e))
            merged.OverrodeTheirs = true; // they removed what I changed
        inserted.emplace_back(slot, i);
    }
    std::stable_sort(inserted.begin(), inserted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    // Their lines in their order, mine where I edited them, and without the
    // lines I removed; my added lines in their slots.
    merged.Lines.reserve(theirs.size() + inserted.size());
    auto next = inserted.begin();
    auto insertUpTo = [&](std::size_t upTo) {
        for (; next != inserted.end() && next->first == upTo; ++next)
            merged.Lines.push_back(mine[next->second]);
    };
    insertUpTo(0);
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const TNamePlaces &e = *theirEntries[i];
        if (!editedByMe(e)) {
            merged.Lines.push_back(theirs[i]);
        } else {
            if (!keptByThem(e) && (e.Mine == kAbsent || mine[e.Mine] != theirs[i]))
                merged.OverrodeTheirs = true;
            if (e.Mine != kAbsent)
                merged.Lines.push_back(mine[e.Mine]);
        }
        insertUpTo(i + 1);
    }
    return merged;
}

} // namespace FilterSet
