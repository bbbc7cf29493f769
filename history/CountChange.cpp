/*
 * Turns two totals of a folder into a signed change with a certainty, and then into text, a sort
 * order and date wording. CompareCount produces the TCountChange that ChangeSizeText and
 * ChangeComesFirst read. The date functions stand apart and work in local calendar days, not in
 * spans of 24 hours.
 */
#include "CountChange.h"

#include "SizeText.h"

#include <ctime>

TCountChange CompareCount(bool compared, const std::optional<TCountRow> &earlier, Size now,
                          std::int64_t nowUnreadable)
{
    TCountChange change;
    if (!compared)
        return change;
    // There was an earlier count but this folder was not in it, so its whole total is growth.
    if (!earlier) {
        change.Kind = TCountChange::TKind::New;
        change.Delta = now;
        change.Bound = nowUnreadable > 0 ? TCountChange::TBound::AtLeast : TCountChange::TBound::Exact;
        return change;
    }
    change.Delta = now - earlier->Total;
    const bool nowPartial = nowUnreadable > 0, thenPartial = earlier->Unreadable > 0;
    // An unreadable folder makes a total too low. With 100 now and 80 then the change is +20: if
    // the 100 is incomplete the true change is at least that, if the 80 is, at most that. With
    // both incomplete it can err either way.
    change.Bound = nowPartial && thenPartial ? TCountChange::TBound::About
                   : nowPartial              ? TCountChange::TBound::AtLeast
                   : thenPartial             ? TCountChange::TBound::AtMost
                                             : TCountChange::TBound::Exact;
    change.Kind = change.Delta == 0 ? TCountChange::TKind::Unchanged : TCountChange::TKind::Changed;
    return change;
}

std::string ChangeSizeText(const TCountChange &change)
{
    // An unchanged total that is incomplete still gets a text, because the real change is not
    // known to be zero.
    if (change.Kind == TCountChange::TKind::NoEarlierCount ||
        (change.Kind == TCountChange::TKind::Unchanged && change.Bound == TCountChange::TBound::Exact))
        return {};
    std::string lead;
    switch (change.Bound) {
    case TCountChange::TBound::AtLeast:
        lead = "at least ";
        break;
    case TCountChange::TBound::AtMost:
        lead = "at most ";
        break;
    case TCountChange::TBound::About:
        lead = "about ";
        break;
    case TCountChange::TBound::Exact:
        break;
    }
    const long double delta = static_cast<long double>(change.Delta);
    // The sign is written separately and the size text gets the magnitude.
    return lead + (delta < 0 ? "-" : "+") + ChooseBestSizeScale(delta < 0 ? -delta : delta);
}

bool ChangeComesFirst(const TCountChange &a, const TCountChange &b)
{
    // 0 growth, 1 shrink, 2 the rest.
    auto group = [](const TCountChange &c) {
        // A new folder with a total of 0 also lands here, among the unchanged.
        if (c.Kind == TCountChange::TKind::NoEarlierCount || c.Delta == 0)
            return 2;
        return c.Delta > 0 ? 0 : 1;
    };
    const int ga = group(a), gb = group(b);
    if (ga != gb)
        return ga < gb;
    if (ga == 0)
        return a.Delta > b.Delta;
    if (ga == 1)
        return a.Delta < b.Delta;
    // Equal changes give false in both directions, as std::sort requires of its comparison.
    return false;
}

std::string CountDateText(TCountTime time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::to_string(local.tm_mday) + " " + months[local.tm_mon] + " " + std::to_string(local.tm_year + 1900);
}

long long CalendarDaysBetween(TCountTime time, TCountTime now)
{
    // Numbers a local date by its noon, so 23:50 and 00:10 the next night are one day apart.
    auto dayNumber = [](TCountTime at) {
        const std::time_t t = static_cast<std::time_t>(at);
        std::tm local{};
        localtime_r(&t, &local);
        // Noon keeps a clock change from shifting the number: where local time is UTC or UTC+1,
        // noon is 12:00 or 11:00 UTC on the same date, but midnight would fall on two dates.
        local.tm_hour = 12;
        local.tm_min = local.tm_sec = 0;
        // Lets mktime work out whether summer time holds at noon, which may differ from the
        // original hour.
        local.tm_isdst = -1;
        return static_cast<long long>(std::mktime(&local) / 86400);
    };
    return dayNumber(now) - dayNumber(time);
}

std::string DaysAgoText(TCountTime time, TCountTime now)
{
    const long long days = CalendarDaysBetween(time, now);
    if (days < 0)
        return "in the future";
    if (days == 0)
        return "today";
    if (days == 1)
        return "yesterday";
    return std::to_string(days) + " days ago";
}
