#pragma once
#include "AnalysisCount.h"
#include "CountBatch.h"
#include "CountRows.h"
#include "WalkSink.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class THistoryWriter;

// A run's count kept as its walk goes: every folder the walk completes,
// the run's own subfolders among them, is handed to the writer in chunks as
// it completes, and the run's own answers close it. Nothing waits for the walk to end, and no
// table of every folder is held besides the rows themselves.
class TCountRowSink final : public TWalkSink {
public:
    // Rows handed to the writer at a time. The writer writes them while the
    // walk goes on, so the last chunk is what is left to write at the end:
    // few, so that the end is short. The writer writes the chunks that
    // came in during its last write together, so a transaction's own cost
    // is not paid for each.
    static constexpr std::size_t DefaultChunkRows = 2048;

    // The writer must outlive the sink's Finish or Drop; nothing reaches it
    // after them.
    TCountRowSink(THistoryWriter &writer, const std::string &folder, const std::string &filter, TMeasure measure,
                  TCountTime time, std::size_t chunkRows = DefaultChunkRows);

    void FolderCounted(const std::string &path, Size total, const TUnreadable &unreadable) override;

    // The run is over: its own answers end it and it is written. Folders
    // told later are dropped. A message when it cannot be kept (a row was
    // lost to a lack of memory: a count with holes would mislead a later
    // comparison).
    std::optional<std::string> Finish(const TFolderCount &count);
    // The run is over and not kept: nothing of it stays in the history.
    void Drop();

private:
    // Called with mutex_ held.
    void Flush(THistoryWriter &writer);

    const TRowPaths paths_;
    const std::size_t chunkRows_;
    std::mutex mutex_;
    THistoryWriter *writer_;
    std::vector<TCountRow> chunk_;
    // The run's subfolders told so far, absolute; sorted and looked in once,
    // at the end.
    std::vector<std::string> toldOwn_;
    bool lost_ = false;
};
