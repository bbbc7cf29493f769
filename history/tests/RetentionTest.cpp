#include "HistoryTestSupport.h"
#include "Retention.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A Thursday noon, 1 Jan 2026 + 340 days: the epoch's weeks start on Thursdays.
constexpr TCountTime kThursdayNoon = 20453 * kDay + 12 * 60 * 60;

TEST(Retention, KeepsEveryRecentCountAndOneAWeekUpToTheLimit)
{
    const struct {
        const char *what;
        double daysAgo;
        const char *group;
        bool kept;
    } cases[] = {
        {"now", 0, "a", true},
        {"an hour ago", 1.0 / 24, "a", true},
        {"two counts the same day, recent", 10, "a", true},
        {"two counts the same day, recent (2)", 10.1, "a", true},
        {"exactly 30 days", 30, "a", true},
        // Day 33 and 34 after now's noon lie in one epoch week with day 35.
        // 31 and 33.5 days ago lie in one week of the epoch's.
        {"older in its week", 33.5, "a", false},
        {"newest of its week", 31, "a", true},
        {"same week, another folder", 33.5, "b", true},
        {"alone in its week", 45, "a", true},
        {"a week of two", 200.2, "a", false},
        {"a week of two (newer)", 200.1, "a", true},
        {"just inside a year", 364.9, "a", true},
        {"older than a year", 366, "a", false},
        {"from the future", -3, "a", true},
    };
    std::vector<TStoredCount> counts;
    for (const auto &c : cases)
        counts.push_back({kThursdayNoon - static_cast<TCountTime>(c.daysAgo * kDay), c.group});
    const std::vector<bool> keep = CountsToKeep(counts, kThursdayNoon);
    ASSERT_EQ(keep.size(), counts.size());
    for (std::size_t i = 0; i < keep.size(); ++i)
        EXPECT_EQ(keep[i], cases[i].kept) << cases[i].what;
}

TEST(Retention, TheSettingsMoveTheLimits)
{
    const std::vector<TStoredCount> counts = {
        {kThursdayNoon - 5 * kDay, "a"}, {kThursdayNoon - 6 * kDay, "a"}, {kThursdayNoon - 40 * kDay, "a"}};
    const TRetention shortRetention{3, 30};
    EXPECT_EQ(CountsToKeep(counts, kThursdayNoon, shortRetention), (std::vector<bool>{true, false, false}));
    const TRetention longRetention{60, 365};
    EXPECT_EQ(CountsToKeep(counts, kThursdayNoon, longRetention), (std::vector<bool>{true, true, true}));
}

TEST(Retention, AWeeklyCountStaysKeptAsTimeGoesOn)
{
    // Daily counts for 100 days, looked at every day for a year: once a
    // count is dropped it never comes back, and each week keeps exactly one.
    std::vector<TStoredCount> counts;
    for (int d = 0; d < 100; ++d)
        counts.push_back({d * kDay + 3600, "a"});
    std::vector<bool> kept(counts.size(), true);
    for (int day = 100; day < 100 + 365; ++day) {
        const std::vector<bool> keep = CountsToKeep(counts, day * kDay + 7200);
        std::map<TCountTime, int> perWeek; // of the counts past 30 days
        for (std::size_t i = 0; i < counts.size(); ++i) {
            EXPECT_FALSE(keep[i] && !kept[i]) << "count " << i << " on day " << day;
            kept[i] = keep[i];
            if (keep[i] && day * kDay - counts[i].Time > 31 * kDay)
                ++perWeek[counts[i].Time / (7 * kDay)];
        }
        for (const auto &[week, n] : perWeek)
            EXPECT_EQ(n, 1) << "week " << week << " on day " << day;
    }
    int left = 0;
    for (const bool k : kept)
        left += k;
    EXPECT_EQ(left, 0); // all older than a year by now
}

} // namespace
