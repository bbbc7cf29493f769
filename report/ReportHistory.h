#pragma once
#include "AnalysisCount.h"
#include "CountBatch.h"
#include "CountChange.h"
#include "CountComparison.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// "2026-12-03" (the whole day) or "2026-12-03T14:05[:30]", local time: the
// moment up to which counts are looked at. Nothing when the text is not
// such a date.
std::optional<TCountTime> ParseCompareDate(const std::string &text);
// Whether the text is meant as a date (four digits and a "-"), valid or not.
bool LooksLikeDate(const std::string &text);

// A change as one --tsv field: "+123", "-45", "0", "new", with ">=", "<="
// or "~" in front when a total is incomplete; empty when not compared.
std::string ChangeField(const TCountChange &change);
// The same for the text form: "+1.21 Gb", "new", "unchanged".
std::string ChangeColumn(const TCountChange &change);

class THistoryWriter;
class TCountRowSink;

// A writer for the user's count history, opening it on a thread of its own
// while the walk goes on (at the thread limit, it writes on the caller's
// thread when the count is kept); nothing without a home folder to keep it in.
std::unique_ptr<THistoryWriter> StartRecording();
// Keeps the run's counts: the rows its walk handed in, closed by its own
// answers; the writer's end waits for the write. Gives a message when the
// rows could not all be gathered (out of memory).
std::optional<std::string> RecordCount(TCountRowSink *rows, const TFolderCount &count);
// Called, when set, just before RecordCount gathers the rows: where a memory
// limit is most likely met, so that tests can make an allocation fail there
// (a real limit would not survive the sanitizers' own reservations).
extern void (*BeforeGatheringHistoryRows)();
// Waits for the write; gives the message of a fault, if there was one.
std::optional<std::string> FinishRecording(std::unique_ptr<THistoryWriter> writer);
