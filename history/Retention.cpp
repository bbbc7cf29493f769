#include "Retention.h"

#include <map>
#include <utility>

namespace {
constexpr TCountTime kDay = 24 * 60 * 60;
constexpr TCountTime kWeek = 7 * kDay;

// Floor division, so that times before the epoch fall in their own week.
TCountTime WeekOf(TCountTime time)
{
    return time >= 0 ? time / kWeek : -((-time + kWeek - 1) / kWeek);
}
} // namespace

std::vector<bool> CountsToKeep(const std::vector<TStoredCount> &counts, TCountTime now, const TRetention &retention)
{
    std::vector<bool> keep(counts.size(), false);
    const TCountTime everyCount = static_cast<TCountTime>(retention.EveryCountDays) * kDay;
    const TCountTime longest = static_cast<TCountTime>(retention.KeepDays) * kDay;
    // The newest count of each group's week among those between the two ages.
    std::map<std::pair<std::string, TCountTime>, std::size_t> newestOfWeek;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const TCountTime age = now - counts[i].Time;
        if (age <= everyCount) {
            keep[i] = true;
            continue;
        }
        if (age > longest)
            continue;
        const auto [place, added] = newestOfWeek.try_emplace({counts[i].Group, WeekOf(counts[i].Time)}, i);
        if (!added && counts[i].Time > counts[place->second].Time)
            place->second = i;
    }
    for (const auto &[week, i] : newestOfWeek)
        keep[i] = true;
    return keep;
}
