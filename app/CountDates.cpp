/*
 * Turns count times into words for the window: a date with the month's name in the default locale,
 * and an age in days. Negative, zero and one-day ages have their own phrases, so the numbered
 * pattern starts at two.
 */
#include "CountDates.h"

#include "CountChange.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

QString CountDateDisplay(TCountTime time)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(time).date(), QStringLiteral("d MMM yyyy"));
}

QString DaysAgoDisplay(TCountTime time, TCountTime now)
{
    const long long days = CalendarDaysBetween(time, now);
    if (days < 0)
        return QCoreApplication::translate("CountDates", "in the future");
    if (days == 0)
        return QCoreApplication::translate("CountDates", "today");
    if (days == 1)
        return QCoreApplication::translate("CountDates", "yesterday");
    return QCoreApplication::translate("CountDates", "%1 days ago").arg(QLocale().toString(days));
}
