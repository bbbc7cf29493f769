/*
 * Orders folder entries by a locale-aware comparison of their captions, then by the bytes of their
 * names. The comparison operator and Sort apply the same rule, one on captions directly and the
 * other on prepared keys, so a change to one must be made in the other too.
 */
#include "FolderOrder.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

TFolderOrder::TFolderOrder()
{
    // In the C locale Qt compares code points and ignores the options below;
    // sort as an English-speaking user would expect instead.
    if (collator_.locale().language() == QLocale::C)
        collator_.setLocale(QLocale(QLocale::English));
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
}

bool TFolderOrder::operator()(const TFolderEntry &a, const TFolderEntry &b) const
{
    const int byCaption = collator_.compare(a.caption, b.caption);
    if (byCaption != 0)
        return byCaption < 0;
    return a.name < b.name;
}

void TFolderOrder::Sort(TFolderEntries &entries) const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const TFolderEntry &entry : entries)
        keys.push_back(collator_.sortKey(entry.caption));
    // Indices are sorted instead of entries, so that keys[i] and entries[i] keep belonging
    // together while the order changes.
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0U);
    std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) {
        const int byCaption = keys[a].compare(keys[b]);
        if (byCaption != 0)
            return byCaption < 0;
        return entries[a].name < entries[b].name;
    });
    keys = {};
    TFolderEntries sorted;
    sorted.reserve(entries.size());
    // Each index occurs once in the order, so no entry is moved from twice.
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}
