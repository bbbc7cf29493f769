#include "CountRowSink.h"

#include "HistoryWriter.h"

#include <algorithm>
#include <new>
#include <utility>

TCountRowSink::TCountRowSink(THistoryWriter &writer, const std::string &folder, const std::string &filter,
                             TMeasure measure, TCountTime time, std::size_t chunkRows)
    : paths_(folder), chunkRows_(std::max<std::size_t>(chunkRows, 1)), writer_(&writer)
{
    if (paths_.Folder().empty()) {
        writer_ = nullptr; // the working folder is gone: nothing to keep it under
        return;
    }
    TCountBatch run;
    run.Time = time;
    run.Filter = filter;
    run.Measure = measure;
    run.Folder = paths_.Folder();
    writer.BeginRun(std::move(run));
}

void TCountRowSink::FolderCounted(const std::string &path, Size total, const TUnreadable &unreadable)
{
    // The row is made before the lock is taken: the walk's workers meet
    // here for every folder, and hold the lock only to append.
    TCountRow row;
    bool made = false, own = false;
    try {
        row = TCountRow{paths_.Absolute(path), total, unreadable.Count};
        made = true;
        // One of the run's own subfolders: its row is written now, not
        // again with the run's answers at the end.
        const std::string &prefix = paths_.Prefix();
        own = path.size() > prefix.size() && path.starts_with(prefix) &&
              path.find('/', prefix.size()) == path.size() - 1;
    } catch (const std::bad_alloc &) {
    }
    std::lock_guard lock(mutex_);
    if (!writer_ || lost_)
        return;
    try {
        if (!made)
            throw std::bad_alloc();
        if (own)
            toldOwn_.push_back(row.Path);
        if (chunk_.capacity() == 0)
            chunk_.reserve(chunkRows_);
        chunk_.push_back(std::move(row));
        if (chunk_.size() >= chunkRows_)
            Flush(*writer_);
    } catch (const std::bad_alloc &) {
        lost_ = true;
    }
}

void TCountRowSink::Flush(THistoryWriter &writer)
{
    writer.AddRows(std::exchange(chunk_, {}));
}

std::optional<std::string> TCountRowSink::Finish(const TFolderCount &count)
{
    std::lock_guard lock(mutex_);
    THistoryWriter *writer = std::exchange(writer_, nullptr);
    if (!writer)
        return std::nullopt;
    try {
        if (!lost_) {
            // The last rows and the run's answers in one write: the end's.
            std::sort(toldOwn_.begin(), toldOwn_.end());
            for (TCountRow &row : OwnRows(count, paths_))
                if (!std::binary_search(toldOwn_.begin(), toldOwn_.end(), row.Path))
                    chunk_.push_back(std::move(row));
            toldOwn_ = {};
            writer->EndRun(std::exchange(chunk_, {}));
            return std::nullopt;
        }
    } catch (const std::bad_alloc &) {
    }
    chunk_ = {};
    toldOwn_ = {};
    try {
        writer->DropRun();
    } catch (const std::bad_alloc &) {
        // Left for the writer's next run or its end, which drop it.
    }
    return std::string("Count history not saved: out of memory");
}

void TCountRowSink::Drop()
{
    std::lock_guard lock(mutex_);
    chunk_ = {};
    toldOwn_ = {};
    if (THistoryWriter *writer = std::exchange(writer_, nullptr)) {
        try {
            writer->DropRun(); // what it wrote ahead goes too
        } catch (const std::bad_alloc &) {
            // Left for the writer's next run or its end, which drop it.
        }
    }
}
