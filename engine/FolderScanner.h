#pragma once
#include "CacheCut.h"
#include "Dirspan.h"
#include "FileCollection.h"
#include "FolderListing.h"
#include "Size.h"
#include "StallTime.h"
#include "WalkJob.h"
#include "WalkPool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TFolderWalk;
struct TRemoveOutcome;

// Lists subfolders, totals loose files and walks whole subtrees for a
// filter string, remembering every subfolder total it computes so that the
// same question is later answered without walking again.
//
// Walks run on a pool of worker threads; the caller's thread only waits,
// calling ProcessMessages at least every WaitSlice while it does, so a
// window stays responsive however slow the disk. Symbolic links are never
// followed (a link counts as a file of its own size), so no walk can loop;
// folders on kernel pseudo file systems are not entered. The cache is
// written only on the caller's thread; workers read it under a lock, which
// is plain rather than shared: a shared lock that many workers take keeps a
// writer waiting for as long as they go on.
class TFolderScanner {
    // What the workers reach of the scanner, owned with them, so that a
    // worker the scanner gave up on (stuck in a file system that does not
    // answer) finds it still there whenever it comes back.
    struct TState {
        TFolderCacheMap Cache;
        std::atomic<bool> Cancel{false};
        std::mutex CacheLock;
        TPseudoFileSystems Pseudo;
        std::atomic<std::uint64_t> FoldersListed{0};
        std::atomic<int> KeptDescriptors{0};
    };
    std::shared_ptr<TState> state_ = std::make_shared<TState>();

public:
    TFolderScanner();
    ~TFolderScanner();
    TFolderScanner(const TFolderScanner &) = delete;
    TFolderScanner &operator=(const TFolderScanner &) = delete;

    static constexpr std::chrono::milliseconds WaitSlice{3};

    // Paths of the immediate subfolders, in listing order, without a
    // trailing "/". Empty for a path that is not a folder.
    std::vector<std::string> GetFolders(const std::string &path);

    // Total of the folder's own files that match the filter; count receives
    // how many matched. Subfolders are not entered.
    Size GetTotalFileSize(const std::string &path, const std::string &filter, std::int64_t &count);

    // Total of the matching files in the folder's whole subtree. Records the
    // total of every subfolder whose walk completed (never the folder asked
    // about); with useCache, folders already holding a total for the filter
    // are answered from the cache at every depth. After a cancel: what the
    // workers had counted when they stopped, or 0 when they could not hand
    // it in within a moment (a file system that does not answer).
    Size GetDirspan(const std::string &path, bool useCache, const std::string &filter,
                    TMeasure measure = TMeasure::FileSize);

    // Starts counting a folder on the workers: its listing, its loose files
    // and the whole subtree of each subfolder, for the caller to collect in
    // order while the workers run ahead. See TFolderWalk.
    TFolderWalk StartFolderWalk(const std::string &path, bool useCache, const std::string &filter,
                                TMeasure measure = TMeasure::FileSize);

    // path must end in "/".
    void AddToFolderCache(const std::string &path, std::string_view filter, Size size);
    // Drops one filter string's totals of one measure from every record;
    // records stay.
    void ClearFolderCache(std::string_view filter, TMeasure measure = TMeasure::FileSize);
    // Drops every record.
    void ClearFolderCache();
    // A file left the disk: the folders that held it drop their records,
    // whose totals counted it under filters that matched it.
    void ForgetFoldersHolding(const std::string &file);
    // A folder left the disk, or came back: see CacheCut.h.
    TCacheCut CutFolder(const std::string &folder);
    void PutFolderBack(TCacheCut cut);
    // A folder deleted for good (RemoveTree): cut when all of it went; when
    // something in it stayed, it and the folders above and below it forget
    // their totals (ForgetPartlyRemoved), so that none is left too low.
    TCacheCut FolderRemoved(const std::string &folder, const TRemoveOutcome &outcome);
    // A folder moved within what the cache may know (to a trash, and back
    // from it): see MoveFolderInCache. The actions on the disk call these
    // from what they did (DiskActs.h).
    TCacheCut FolderMoved(const std::string &from, const std::string &to);
    void FolderMovedBack(TCacheCut cut, const std::string &from);

    // Folder path ending in "/" -> its totals. Keys compare byte for byte:
    // Linux names are case-sensitive, and /d/Photos and /d/photos are two
    // folders with two totals.
    TFolderCacheMap &FolderCache = state_->Cache;

    // Set (by the Cancel button) to stop a walk: no folder is opened after
    // it. A subfolder whose walk was stopped records nothing.
    std::atomic<bool> &CancelRequested = state_->Cancel;

    // Set for walks that stay on the file system of the folder they start
    // from: folders on another device and mount points, bind mounts among
    // them, are not entered, as du -x. Their totals are cached apart from
    // those of walks that cross, under CacheFilter(filter).
    bool OneFileSystem = false;
    // The filter string the cache holds this mode's totals under.
    std::string CacheFilter(const std::string &filter) const;

    // Lets the window handle pending events while GetDirspan waits.
    std::function<void()> ProcessMessages;

    // What StartFolderWalk collects about single files besides the totals
    // (TFolderWalk::Files); nothing by default.
    TFileCollectionRequest CollectFiles;

    // Worker threads for the next walk; 0 chooses by the disk of the folder
    // walked (DefaultWalkThreads). One thread walks in listing order.
    unsigned Threads = 0;
    // How the workers share the processors with the caller's thread.
    TWorkerPacing Pacing;
    // A folder that has given no answer for this long while the caller
    // waits (its file system has stopped answering: a hung FUSE or network
    // mount) is counted as not responding, with nothing of it, and the walk
    // ends without it; its worker is left behind, never waited for. Zero
    // waits for ever.
    std::chrono::milliseconds StallTimeout{DefaultStallTimeout};
    static constexpr std::chrono::milliseconds DefaultStallTimeout{kStallTime};
    // Whether walks record the totals of the folders below their own in
    // FolderCache. A caller that asks once and never again (a report that
    // keeps no history) spares the memory: about 250 bytes a folder.
    bool KeepTotals = true;
    // Told of the same folders as the cache, whether it keeps them or not
    // (a count history written as the walk goes).
    std::vector<std::shared_ptr<TWalkSink>> Sinks;

    // How many folders walks have listed: a cached folder is not listed.
    std::uint64_t FoldersListed() const noexcept { return state_->FoldersListed.load(std::memory_order_relaxed); }

    // Test seam: runs on a worker thread before each folder of a walk is
    // opened, with the folder's path ending in "/"; may throw or block.
    std::function<void(const std::string &)> BeforeListing;
    // Test seam: starts the worker threads (see TThreadFactory).
    TThreadFactory ThreadFactory;

private:
    friend class TFolderWalk;

    // own: a sink of this job alone, besides Sinks.
    std::shared_ptr<TWalkJob> NewJob(const std::string &folder, const std::string &filter, bool useCache,
                                     TMeasure measure, std::shared_ptr<TWalkSink> own = {});
    // Moves the totals the job completed into the cache.
    void Record(TWalkJob &job, bool last);

    std::vector<std::weak_ptr<TWalkJob>> jobs_;
    std::shared_ptr<TWalkPool> pool_;
};

// One folder being counted by the workers (TFolderScanner::StartFolderWalk).
// Used on the thread that started it. Ending it, by Finish or by going out
// of scope, stops what is left and records the subfolder totals completed.
class TFolderWalk {
public:
    // files: the collection the walk feeds as one of its sinks, if any.
    TFolderWalk(TFolderScanner &scanner, std::shared_ptr<TWalkJob> job, std::shared_ptr<TFileCollection> files = {});
    TFolderWalk(TFolderWalk &&) noexcept = default;
    ~TFolderWalk();

    // Each Wait gives true once its answer is ready, false after timeout.
    // Where the pool got no thread of its own, the caller walks meanwhile.
    bool WaitListed(std::chrono::milliseconds timeout)
    {
        Help();
        return job_->WaitListed(timeout);
    }
    bool WaitLoose(std::chrono::milliseconds timeout)
    {
        Help();
        return job_->WaitLoose(timeout);
    }
    bool WaitFolder(std::size_t i, std::chrono::milliseconds timeout)
    {
        Help();
        return job_->WaitFolder(i, timeout);
    }
    bool FolderReady(std::size_t i) const { return job_->FolderReady(i); }

    // The subfolders' paths, in listing order, without a trailing "/".
    const std::vector<std::string> &Folders() const { return job_->Folders(); }
    Size LooseTotal() const { return job_->LooseTotal(); }
    std::int64_t LooseCount() const { return job_->LooseCount(); }
    TUnreadable LooseUnreadable() const { return job_->LooseUnreadable(); }
    TSharedLinkedFiles LooseLinked() const { return job_->LooseLinked(); }
    Size OwnBlocks() const { return job_->OwnBlocks(); }
    std::vector<std::string> Changed() const { return job_->Changed(); }
    // The largest files and types collected, when the scanner asked for them.
    TFileSummary Files() const { return files_ ? files_->Summary() : TFileSummary{}; }
    std::int64_t Progress() const noexcept { return job_->Progress(); }
    Size FolderTotal(std::size_t i) const { return job_->FolderTotal(i); }
    TWalkAnswer FolderAnswer(std::size_t i) const { return job_->FolderAnswer(i); }
    // Every folder the walk could not read (see TWalkJob::Errors).
    std::vector<std::pair<std::string, int>> Errors(std::int64_t &count) const { return job_->Errors(count); }

    std::int64_t FilesMatched() const noexcept { return job_->FilesMatched(); }
    Size BytesCounted() const noexcept { return job_->BytesCounted(); }

    void Stop() noexcept { job_->Stop(); }
    // The stall watch, for a caller that waits: gives up each folder that
    // has been without an answer for limit (see TWalkPool::GiveUpStalled);
    // a limit of 0 gives up none.
    int GiveUpStalled(std::chrono::steady_clock::duration limit)
    {
        return limit.count() > 0 ? job_->Pool().GiveUpStalled(limit) : 0;
    }
    // The same with the scanner's StallTimeout.
    int GiveUpStalled() { return GiveUpStalled(scanner_->StallTimeout); }
    // Records the subfolder totals completed so far, a few at a time, so
    // that the end of a walk does not hold the caller up with all of them.
    void RecordCompleted() { scanner_->Record(*job_, false); }
    void Finish();

private:
    void Help()
    {
        if (job_->Pool().Threads() == 0)
            job_->Pool().HelpOnce();
    }

    TFolderScanner *scanner_;
    std::shared_ptr<TWalkJob> job_;
    std::shared_ptr<TFileCollection> files_;
};
