#pragma once
#include "Dirspan.h"
#include "FolderListing.h"
#include "Size.h"
#include "WalkBuffers.h"
#include "WalkSink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TWalkJob;
class TWalkPool;

using TFolderCacheMap = std::map<std::string, TDirspan, std::less<>>;

// What few folders need, kept apart so that the others stay small: the
// folders below that could not be read, and the files of several links
// counted below (size on disk).
struct TWalkExtra {
    TUnreadable Unreadable;
    TLinkedFiles Linked;
};

// One folder waiting to be walked, or being walked. It lives until its whole
// subtree is counted; then its total goes to its parent and it is freed.
//
// A folder is opened by its name inside the open folder it was listed in,
// never through a link and never by a path from the top again: so a walk
// cannot leave the tree however the folders above are renamed or swapped,
// and its cost does not grow with the depth.
struct TWalkNode {
    enum class TKind : std::uint8_t { Subtree, Listing };

    TWalkJob *Job = nullptr;
    // Keeps the job alive while any of its folders is under way. Set on the
    // nodes without a parent: every other node lies below one of them.
    std::shared_ptr<TWalkJob> Owner;
    TWalkNode *Parent = nullptr; // whose total this adds to; none for a folder the caller asked about
    TWalkNode *Above = nullptr;  // the folder it is opened in; none when it is opened by its path
    // Ends in "/": the cache's key. Empty for a folder whose path is too long
    // to keep for every folder (a chain thousands deep): such folders are
    // neither looked up nor recorded, so memory stays linear in the depth.
    std::string Path;
    std::string Name; // its name in Above, when Path is empty
    std::size_t PathLength = 0; // of the full path with its "/", kept or not
    dev_t Device = 0;           // of the folder itself, once opened
    ino_t Inode = 0;
    dev_t ParentDevice = 0;
    std::size_t Index = 0; // the caller's number for a folder it asked about
    TKind Kind = TKind::Subtree;
    bool Anchor = false; // its descriptor stays open for the whole job
    std::atomic<Size> Total{0};
    std::atomic<int> Pending{1}; // its own listing plus unfinished subfolders
    std::atomic<bool> Incomplete{false}; // stopped before it was counted whole
    std::atomic<int> Faults{0};          // failures below without a folder to name
    // Kept open while subfolders wait to be opened in it; -1 when it was
    // not kept (too many open), so they are reached from an anchor.
    std::atomic<int> Fd{-1};
    std::atomic<int> FdUsers{0};
    std::unique_ptr<TWalkExtra> Extra; // under the job's extraMutex_
    // Given up while its worker was stuck in it: its share of its parent
    // was settled without it, and it ends on its own, touching nothing above.
    std::atomic<bool> Orphaned{false};
    // Above a folder that was given up, whose worker may still reach it:
    // kept, not freed, until the job ends.
    std::atomic<bool> Held{false};
    // For a sink that takes entries: the folder's number there (0: none),
    // and whether it was told, by its worker or by a watcher giving it up.
    std::uint64_t Number = 0;
    std::atomic<bool> Told{false};

    std::string_view NameInAbove() const;
};

// What every job of one scanner shares with it.
struct TWalkShared {
    const TFolderCacheMap *Cache = nullptr;
    std::mutex *CacheLock = nullptr; // held while a worker looks up
    const TPseudoFileSystems *Pseudo = nullptr;
    // Folders on another device, and mount points (bind mounts among
    // them), are not entered; their totals are cached apart.
    bool OneFileSystem = false;
    // Whether the totals of the folders below a walk's own are handed over
    // for the cache (TakeRecords).
    bool KeepTotals = true;
    // Told of every folder below a walk's own that completes, as the cache is.
    std::vector<std::shared_ptr<TWalkSink>> Sinks;
    const std::atomic<bool> *CancelRequested = nullptr;
    std::atomic<std::uint64_t> *FoldersListed = nullptr;
    // Descriptors kept open for subfolders, and how many may be.
    std::atomic<int> *KeptDescriptors = nullptr;
    int DescriptorBudget = 0;
    // Test seam: runs on a worker before a folder is opened, with its path
    // (ending in "/", empty past the length kept); may throw or block.
    std::function<void(const std::string &)> BeforeListing;
    // Test seam: runs on a worker before each file is looked at; may block,
    // as a file system that does not answer would. A walk without it pays
    // nothing for it.
    std::function<void()> BeforeEntry;
    // Keeps what the pointers above point to alive while a worker the
    // scanner gave up on (stuck in a file system) still runs.
    std::shared_ptr<void> KeepAlive;
};

// A subfolder total that a walk completed, to be recorded in the cache.
struct TWalkRecord {
    std::string Path;
    Size Total;
    TUnreadable Unreadable;
    TSharedLinkedFiles Linked;
};

// The answer for one folder the caller asked about.
struct TWalkAnswer {
    Size Total = 0;
    TUnreadable Unreadable;
    bool Pseudo = false;   // on a kernel file system: not counted on purpose
    bool OtherFileSystem = false; // staying on one file system: not counted
    bool Complete = true;  // false: stopped before it was counted whole
    bool NotResponding = false; // its file system gave no answer in time: not counted
    TSharedLinkedFiles Linked; // size on disk: the files of several links in Total
};

// One request to the workers: some folders to total (each like a walk of
// GetDirspan), or one folder to list first, whose subfolders then become
// those folders. The caller collects the totals in its own order while the
// workers go on; the subfolder totals that complete are kept for the cache.
class TWalkJob : public std::enable_shared_from_this<TWalkJob> {
public:
    TWalkJob(const TWalkShared &shared, std::shared_ptr<TWalkPool> pool, std::string filter, bool useCache,
             TMeasure measure);
    ~TWalkJob();

    const std::string &Filter() const noexcept { return filter_; }
    // What the cache holds this job's totals under.
    const std::string &CacheKey() const noexcept { return cacheKey_; }
    TMeasure Measure() const noexcept { return measure_; }
    TWalkPool &Pool() const noexcept { return *pool_; }

    void StartFolders(const std::vector<std::string> &paths);
    // What a listing job does besides listing the run's folder.
    enum class TListing : std::uint8_t { Everything, LooseFiles, FoldersOnly };
    void StartListing(const std::string &folder, TListing what = TListing::Everything);

    // The workers' entry; the node's job may be gone when it returns.
    static void Process(TWalkNode *node, TWalkBuffers &buffers) noexcept;
    // The pool's give-up routine (TWalkPool::GiveUpStalled): the folder is
    // counted as not responding, with nothing of its subtree, and the walk
    // goes on without it; the run's own folder leaves what it has not
    // handed in marked so.
    static void GiveUp(TWalkNode *node) noexcept;

    // The caller's side. Each Wait returns true once its answer is ready.
    bool WaitListed(std::chrono::milliseconds timeout);
    bool WaitLoose(std::chrono::milliseconds timeout);
    bool WaitFolder(std::size_t i, std::chrono::milliseconds timeout);
    bool FolderReady(std::size_t i) const;
    // Valid once WaitListed gave true.
    const std::vector<std::string> &Folders() const { return folders_; }
    Size LooseTotal() const;
    std::int64_t LooseCount() const;
    // The run's folder itself, when it could not be read.
    TUnreadable LooseUnreadable() const;
    // Size on disk: the files of several links among the loose files, and
    // the blocks of the run's folder itself when every file counts.
    TSharedLinkedFiles LooseLinked() const;
    Size OwnBlocks() const;
    TWalkAnswer FolderAnswer(std::size_t i) const;
    Size FolderTotal(std::size_t i) const { return FolderAnswer(i).Total; }
    // Every folder this job could not read, in the order met (at most
    // MaxErrors of them) and how many there were.
    std::vector<std::pair<std::string, int>> Errors(std::int64_t &count) const;
    // Folders that were replaced (by a link, or gone) between their listing
    // and their opening: not counted.
    std::vector<std::string> Changed() const;
    static constexpr std::size_t MaxErrors = 10000;

    // Makes the workers drop what is left of this job: no folder is opened
    // after it. The run's own listing and loose files still finish.
    void Stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool Stopped() const noexcept { return stop_.load(std::memory_order_relaxed); }
    // Hands over the subfolder totals completed so far. With last, totals
    // that complete later are dropped.
    std::vector<TWalkRecord> TakeRecords(bool last);

    // Running counts for a progress display: matching files seen, bytes;
    // Progress also moves while the run's folder is listed.
    std::int64_t FilesMatched() const noexcept { return filesMatched_.load(std::memory_order_relaxed); }
    Size BytesCounted() const noexcept { return bytesCounted_.load(std::memory_order_relaxed); }
    std::int64_t Progress() const noexcept { return progress_.load(std::memory_order_relaxed); }

private:
    struct TResult {
        TWalkAnswer Answer;
        bool Done = false;
        bool Handed = false; // given to the workers to walk
    };

    bool Stopping() const noexcept;
    // next receives a subfolder for this worker to walk next, if any.
    void WalkFolder(TWalkNode *node, TWalkBuffers &buffers, TWalkNode *&next);
    void ListRunFolder(TWalkNode *node, TWalkBuffers &buffers);
    // Opens the node's folder without following a link; -1 with errno set.
    int OpenFolder(TWalkNode *node);
    int OpenThroughAnchor(TWalkNode *node);
    // The node's use of the descriptor of the folder it is opened in ends.
    void ReleaseAbove(TWalkNode *node) noexcept;
    void ReleaseFd(TWalkNode *node) noexcept;
    // For a folder the caller asked about: the answer when no listing is
    // needed (not a folder, a pseudo file system, or held by the cache).
    bool AnswerWithoutListing(const std::string &path, TWalkAnswer &answer) const;
    // seen receives what the glance found, when it found anything.
    bool AnswerSubfolder(int runFd, dev_t runDevice, const char *name, const std::string &path,
                         TWalkAnswer &answer, struct stat &seen, bool &found) const;
    // Whether a folder, opened or to be opened in the folder at, is one a
    // walk on one file system leaves out.
    bool Beyond(int at, const char *name, struct stat &st, dev_t parentDevice) const;
    bool LookUp(std::string_view key, TWalkAnswer &answer) const;
    // Gives the node the cache's total and marks, when the cache has them.
    bool AnswerFromCache(TWalkNode *node);
    std::string ShownPath(const TWalkNode *node) const;
    void AddUnreadable(TWalkNode *node, int error);
    // A failure inside a folder: marked on it, whatever memory is left.
    void AddFault(TWalkNode *node, int error) noexcept;
    void AddChanged(TWalkNode *node);
    Size FileSize(TWalkNode *node, const struct stat &st);
    // Reads the open folder's entries into buffers: subfolder names, and
    // the names of matching files when countFiles.
    // Gives why the listing was cut short, 0 when it was not.
    int ReadListing(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles, bool stoppable);
    template <bool Entries>
    int ReadEntries(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles, bool stoppable);
    // Queues the subfolders listed but the first, which it gives back.
    // Numbers them for a sink that takes entries: firstNumber on, numbered.
    TWalkNode *PushChildren(TWalkNode *parent, TWalkBuffers &buffers, TFolderReader &reader,
                            std::uint64_t &firstNumber, std::size_t &numbered);
    Size StatFiles(int fd, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count, bool stoppable);
    // StatFiles, with or without the BeforeEntry seam, the sink that takes
    // entries and those that take files: chosen per folder.
    template <bool Seam, bool Entries, bool Files>
    Size StatEachFile(int fd, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count, bool stoppable);
    // The sink that takes entries, told of a folder once: true for the
    // caller that is to tell it.
    bool Tell(TWalkNode *node) noexcept
    {
        return entries_ && node->Number && !node->Told.exchange(true, std::memory_order_acq_rel);
    }
    // Tells the sink the folder is left out, unless it was told already.
    void TellLeftOut(TWalkNode *node, TWalkLeftOut why, const struct stat *st, int error) noexcept;
    // For a folder whose opening failed: what it is left out as.
    void TellNotOpened(TWalkNode *node, int at, int error) noexcept;
    std::string_view EntryName(const TWalkNode *node) const;
    static void Finish(TWalkNode *node) noexcept;
    void MergeExtra(TWalkNode *child, TWalkNode *parent);
    void FolderDone(std::size_t index, TWalkAnswer answer);
    void Record(std::string &&path, Size total, TUnreadable unreadable, TSharedLinkedFiles linked);
    TWalkNode *NewTop(std::string path, std::size_t index, TWalkNode *above);
    // Each gives false, handing nothing in, when the run's folder was given
    // up before: the watcher's answer stands.
    bool Publish(std::vector<std::string> &&folders);
    bool PublishLoose(Size total, std::int64_t count, TUnreadable &&unreadable, TSharedLinkedFiles linked, Size own);
    // Answers the run's subfolders at a glance where it can, in batches,
    // and hands the others to the workers.
    // firstNumber: the first subfolder's for a sink that takes entries, or 0.
    void GlanceAtSubfolders(TWalkNode *node, TWalkBuffers &buffers, std::uint64_t firstNumber);
    // A subfolder of the run answered at a glance, told as the answer says.
    void TellAnswered(std::uint64_t number, std::string_view name, const TWalkAnswer &answer, const struct stat *seen,
                      dev_t runDevice) noexcept;
    // One that could not be handed to the workers.
    void TellUnread(std::uint64_t number, std::string_view name, dev_t runDevice) noexcept;
    void GiveUpFolder(TWalkNode *node) noexcept;
    void GiveUpListing(TWalkNode *node) noexcept;
    // The mark of a folder that did not answer, whatever memory is left.
    void AddNotResponding(TUnreadable &unreadable, const std::string &path) noexcept;
    // A folder given up has ended: freed, and the job may go once none is left.
    static void EndOrphan(TWalkNode *node) noexcept;
    // Frees a folder that ended, or keeps it when one given up may reach it.
    static void Free(TWalkNode *node) noexcept;

    TWalkShared shared_;
    std::shared_ptr<TWalkPool> pool_;
    const std::string filter_;
    const std::string cacheKey_;
    // A sink that takes every entry, if one asked (the first).
    TWalkSink *const entries_;
    // The sinks that take the matching files, if any asked.
    const std::vector<TWalkSink *> fileSinks_;
    const bool useCache_;
    const bool matchAll_; // the filter "*": no name needs matching
    const TMeasure measure_;
    // Under size on disk with every file, a folder's own blocks count too.
    const bool countFolderBlocks_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> filesMatched_{0};
    std::atomic<Size> bytesCounted_{0};
    std::atomic<std::int64_t> progress_{0};
    // The run's folder, open for the whole job: the anchor its subfolders
    // are reached from when their parents' descriptors were not kept.
    TWalkNode *runFolder_ = nullptr;
    TListing listing_ = TListing::Everything;

    // Three locks, so that the caller waiting on changed_ never queues
    // behind workers recording totals: mutex_ for what the caller waits
    // for, recordsMutex_ for the completed totals, extraMutex_ for the
    // nodes' TWalkExtra and the lists of errors and changes.
    mutable std::mutex mutex_;
    std::mutex recordsMutex_;
    mutable std::mutex extraMutex_;
    std::condition_variable changed_;
    bool listed_ = false;
    bool looseDone_ = false;
    std::vector<std::string> folders_; // written before listed_ is set
    Size looseTotal_ = 0;
    std::int64_t looseCount_ = 0;
    TUnreadable looseUnreadable_;
    TSharedLinkedFiles looseLinked_;
    Size ownBlocks_ = 0;
    std::vector<std::pair<std::string, int>> errors_;
    std::int64_t errorCount_ = 0;
    std::vector<std::string> changedFolders_;
    std::vector<TResult> results_;
    std::vector<TWalkRecord> records_;
    bool recordsTaken_ = false;

    // Folders given up whose workers have not come back: the job keeps
    // itself alive for them, and the folders above them.
    std::mutex orphansMutex_;
    int orphans_ = 0;
    std::shared_ptr<TWalkJob> self_;
    std::vector<TWalkNode *> held_;
};
