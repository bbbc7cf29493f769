/*
 * Reads the date of --compare, puts the change between two counts into words, and frames the
 * recording of a count in the user's history. LooksLikeDate only sorts arguments; ParseCompareDate
 * decides whether the text names a real moment. For recording, StartRecording comes first,
 * RecordCount then closes the walk's rows, and FinishRecording waits and collects a fault. With no
 * history file there is no writer, and the later steps do nothing when handed null.
 */
#include "ReportHistory.h"

#include "CountRowSink.h"
#include "HistoryDatabase.h"
#include "HistoryPlace.h"
#include "HistoryWriter.h"

#include <cctype>
#include <new>
#include <cstdio>
#include <ctime>

bool LooksLikeDate(const std::string &text)
{
    // The length test comes first, so that the indexes after it exist. The casts are needed
    // because isdigit is undefined for a negative char.
    return text.size() >= 5 && std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::isdigit(static_cast<unsigned char>(text[1])) && std::isdigit(static_cast<unsigned char>(text[2])) &&
           std::isdigit(static_cast<unsigned char>(text[3])) && text[4] == '-';
}

std::optional<TCountTime> ParseCompareDate(const std::string &text)
{
    std::tm parts{};
    int year = 0, month = 0, day = 0, hour = 23, minute = 59, second = 59;
    char tail = 0;
    int fields = 0;
    if (text.size() == 10) {
        // The trailing %c catches leftovers: "2026-1-234" has ten characters too, but it fills
        // four fields and is refused.
        fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail);
        if (fields != 3)
            return std::nullopt;
    } else if (text.size() == 16 || text.size() == 19) {
        // Without seconds the moment is the start of the minute, so 14:05 means 14:05:00, while a
        // bare date keeps 23:59:59.
        second = 0;
        const char *format = text.size() == 16 ? "%4d-%2d-%2dT%2d:%2d%c" : "%4d-%2d-%2dT%2d:%2d:%2d%c";
        fields = text.size() == 16 ? std::sscanf(text.c_str(), format, &year, &month, &day, &hour, &minute, &tail)
                                   : std::sscanf(text.c_str(), format, &year, &month, &day, &hour, &minute, &second,
                                                 &tail);
        if (fields != (text.size() == 16 ? 5 : 6))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || year < 1970)
        return std::nullopt;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies.
    parts.tm_isdst = -1;
    const std::time_t at = std::mktime(&parts);
    // mktime moves 31 Feb to March: such a date is no date.
    if (at == -1 || parts.tm_mday != day || parts.tm_mon != month - 1)
        return std::nullopt;
    return static_cast<TCountTime>(at);
}

std::string ChangeField(const TCountChange &change)
{
    if (change.Kind == TCountChange::TKind::NoEarlierCount)
        return {};
    std::string lead;
    switch (change.Bound) {
    case TCountChange::TBound::AtLeast:
        lead = ">=";
        break;
    case TCountChange::TBound::AtMost:
        lead = "<=";
        break;
    case TCountChange::TBound::About:
        lead = "~";
        break;
    case TCountChange::TBound::Exact:
        break;
    }
    if (change.Kind == TCountChange::TKind::New)
        return lead + "new";
    if (change.Delta == 0)
        return lead + "0";
    // to_string writes a minus itself; only a gain needs its sign added.
    return lead + (change.Delta > 0 ? "+" : "") + std::to_string(change.Delta);
}

std::string ChangeColumn(const TCountChange &change)
{
    switch (change.Kind) {
    case TCountChange::TKind::NoEarlierCount:
        return {};
    case TCountChange::TKind::New:
        return change.Bound == TCountChange::TBound::Exact ? "new" : "new, incomplete";
    case TCountChange::TKind::Unchanged:
        // With an incomplete total "unchanged" would claim too much, so the size text is used
        // instead.
        if (change.Bound == TCountChange::TBound::Exact)
            return "unchanged";
        [[fallthrough]];
    case TCountChange::TKind::Changed:
        break;
    }
    return ChangeSizeText(change);
}

std::unique_ptr<THistoryWriter> StartRecording()
{
    const std::string file = HistoryFile();
    if (file.empty())
        return nullptr;
    auto writer = std::make_unique<THistoryWriter>(file);
    writer->OpenAhead();
    return writer;
}

void (*BeforeGatheringHistoryRows)() = nullptr;

std::optional<std::string> RecordCount(TCountRowSink *rows, const TFolderCount &count)
{
    if (!rows)
        return std::nullopt;
    if (BeforeGatheringHistoryRows)
        BeforeGatheringHistoryRows();
    return rows->Finish(count);
}

std::optional<std::string> FinishRecording(std::unique_ptr<THistoryWriter> writer)
{
    if (!writer)
        return std::nullopt;
    // A fault of the write may show only when it ends, so the wait comes before the message is
    // taken.
    writer->WaitIdle();
    return writer->TakeMessage();
}
