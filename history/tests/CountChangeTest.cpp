/*
 * Checks how a change between two counts is classified, worded and ordered, and how a count's date
 * and age read. CompareCount's result feeds ChangeSizeText, while ChangeComesFirst is tried as a
 * sort's comparator.
 */
#include "CountChange.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

TEST(CountChange, TextsAndBoundsOfIncompleteTotals)
{
    using K = TCountChange::TKind;
    // Unreadable items make a total a lower bound: in the new count the change is "at least", in
    // the earlier one "at most", in both "about". From 100 to 1124 is 1024 bytes, "+1.00 Kb".
    // Equal totals stay Unchanged, yet the last row still has a text, because the earlier total
    // was incomplete.
    const struct {
        bool compared;
        std::optional<TCountRow> earlier;
        Size now;
        std::int64_t nowUnreadable;
        K kind;
        const char *text;
    } cases[] = {
        {false, std::nullopt, 100, 0, K::NoEarlierCount, ""},
        {true, std::nullopt, 2048, 0, K::New, "+2.00 Kb"},
        {true, std::nullopt, 2048, 1, K::New, "at least +2.00 Kb"},
        {true, TCountRow{"/a", 100, 0}, 100, 0, K::Unchanged, ""},
        {true, TCountRow{"/a", 100, 0}, 1124, 0, K::Changed, "+1.00 Kb"},
        {true, TCountRow{"/a", 1124, 0}, 100, 0, K::Changed, "-1.00 Kb"},
        {true, TCountRow{"/a", 100, 0}, 1124, 3, K::Changed, "at least +1.00 Kb"},
        {true, TCountRow{"/a", 100, 2}, 1124, 0, K::Changed, "at most +1.00 Kb"},
        {true, TCountRow{"/a", 100, 2}, 1124, 1, K::Changed, "about +1.00 Kb"},
        {true, TCountRow{"/a", 100, 2}, 100, 0, K::Unchanged, "at most +0.00 Bytes"},
    };
    for (const auto &c : cases) {
        const TCountChange change = CompareCount(c.compared, c.earlier, c.now, c.nowUnreadable);
        EXPECT_EQ(change.Kind, c.kind) << c.text;
        EXPECT_EQ(ChangeSizeText(change), c.text);
    }
}

TEST(CountChange, SortByChangeOrder)
{
    auto changed = [](Size delta) { return TCountChange{TCountChange::TKind::Changed, delta, {}}; };
    std::vector<TCountChange> changes = {changed(-5), {}, changed(3), changed(-50),
                                         TCountChange{TCountChange::TKind::New, 40, {}},
                                         TCountChange{TCountChange::TKind::Unchanged, 0, {}}, changed(100)};
    std::stable_sort(changes.begin(), changes.end(), ChangeComesFirst);
    std::vector<Size> deltas;
    for (const TCountChange &c : changes)
        deltas.push_back(c.Delta);
    // Growth leads, largest first, with the New entry's 40 ranked among the Changed ones; then
    // losses, largest first, so -50 precedes -5; zero deltas end the list.
    EXPECT_EQ(deltas, (std::vector<Size>{100, 40, 3, -50, -5, 0, 0}));
}

TEST(CountChange, DatesAndDaysAgo)
{
    setenv("TZ", "UTC", 1);
    // The C library may keep the old zone until tzset rereads TZ.
    tzset();
    const TCountTime dec3 = 1796299200; // 3 Dec 2026, 12:00 UTC
    EXPECT_EQ(CountDateText(dec3), "3 Dec 2026");
    EXPECT_EQ(DaysAgoText(dec3, dec3 + 12 * 86400), "12 days ago");
    EXPECT_EQ(DaysAgoText(dec3, dec3 + 86400), "yesterday");
    // An hour after noon is still the same day.
    EXPECT_EQ(DaysAgoText(dec3, dec3 + 3600), "today");
    EXPECT_EQ(DaysAgoText(dec3, dec3 - 86400), "in the future");
    unsetenv("TZ");
    tzset();
}

} // namespace
