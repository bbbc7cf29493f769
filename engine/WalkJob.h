#pragma once
#include "Dirspan.h"
#include "FolderListing.h"
#include "Size.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class TWalkJob;

// A file by device and inode, to count a file of several hard links once.
struct TInode {
    dev_t Device;
    ino_t Number;
    bool operator==(const TInode &) const = default;
};
struct TInodeHash {
    std::size_t operator()(const TInode &inode) const noexcept
    {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(inode.Number) * 31u + inode.Device);
    }
};

// What few folders need, kept apart so that the others stay small: the
// folders below that could not be read, and the files of several links
// counted below (size on disk).
struct TWalkExtra {
    TUnreadable Unreadable;
    std::unordered_map<TInode, Size, TInodeHash> Linked;
};
class TWalkPool;

// One folder waiting to be walked, or being walked. It lives until its whole
// subtree is counted; then its total goes to its parent and it is freed.
struct TWalkNode {
    enum class TKind : std::uint8_t { Subtree, Listing };

    TWalkJob *Job = nullptr;
    // Keeps the job alive while any of its folders is under way. Set on the
    // nodes without a parent: every other node lies below one of them.
    std::shared_ptr<TWalkJob> Owner;
    TWalkNode *Parent = nullptr; // none for a folder the caller asked about
    std::string Path;            // ends in "/": the cache's key
    dev_t ParentDevice = 0;
    std::size_t Index = 0; // the caller's number for a folder it asked about
    TKind Kind = TKind::Subtree;
    std::atomic<Size> Total{0};
    std::atomic<int> Pending{1}; // its own listing plus unfinished subfolders
    std::atomic<bool> Incomplete{false};
    std::unique_ptr<TWalkExtra> Extra; // under the job's extraMutex_
};

// Scratch space of one worker, reused for every folder it lists so that the
// walk allocates only when a folder holds more than any before it.
struct TWalkBuffers {
    TWalkBuffers();
    std::unique_ptr<char[]> Read;
    std::string FolderNames; // NUL-separated
    std::string FileNames;   // NUL-separated, matching files only
    std::vector<TWalkNode *> Children;
};

using TFolderCacheMap = std::map<std::string, TDirspan, std::less<>>;

// What every job of one scanner shares with it.
struct TWalkShared {
    const TFolderCacheMap *Cache = nullptr;
    std::mutex *CacheLock = nullptr; // held while a worker looks up
    const TPseudoFileSystems *Pseudo = nullptr;
    const std::atomic<bool> *CancelRequested = nullptr;
    std::atomic<std::uint64_t> *FoldersListed = nullptr;
    // Test seam: runs on a worker before a folder is listed.
    const std::function<void(const std::string &)> *BeforeListing = nullptr;
};

// A subfolder total that a walk completed, to be recorded in the cache.
struct TWalkRecord {
    std::string Path;
    Size Total;
    TUnreadable Unreadable;
};

// The answer for one folder the caller asked about.
struct TWalkAnswer {
    Size Total = 0;
    TUnreadable Unreadable;
    bool Pseudo = false; // on a kernel file system: not counted on purpose
};

// One request to the workers: some folders to total (each like a walk of
// GetDirspan), or one folder to list first, whose subfolders then become
// those folders. The caller collects the totals in its own order while the
// workers go on; the subfolder totals that complete are kept for the cache.
class TWalkJob : public std::enable_shared_from_this<TWalkJob> {
public:
    TWalkJob(const TWalkShared &shared, TWalkPool &pool, std::string filter, bool useCache, TMeasure measure);

    const std::string &Filter() const noexcept { return filter_; }
    TMeasure Measure() const noexcept { return measure_; }

    void StartFolders(const std::vector<std::string> &paths);
    void StartListing(const std::string &folder);

    // The workers' entry; the node's job may be gone when it returns.
    static void Process(TWalkNode *node, TWalkBuffers &buffers) noexcept;

    // The caller's side. Each Wait returns true once its answer is ready.
    bool WaitListed(std::chrono::milliseconds timeout);
    bool WaitLoose(std::chrono::milliseconds timeout);
    bool WaitFolder(std::size_t i, std::chrono::milliseconds timeout);
    // Valid once WaitListed gave true.
    const std::vector<std::string> &Folders() const { return folders_; }
    Size LooseTotal() const;
    std::int64_t LooseCount() const;
    // The run's folder itself, when it could not be read.
    TUnreadable LooseUnreadable() const;
    TWalkAnswer FolderAnswer(std::size_t i) const;
    Size FolderTotal(std::size_t i) const { return FolderAnswer(i).Total; }
    // Every folder this job could not read, in the order met (at most
    // MaxErrors of them) and how many there were.
    std::vector<std::pair<std::string, int>> Errors(std::int64_t &count) const;
    static constexpr std::size_t MaxErrors = 10000;

    // Makes the workers drop what is left of this job at their next entry.
    void Stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    // Hands over the subfolder totals completed so far. With last, totals
    // that complete later are dropped.
    std::vector<TWalkRecord> TakeRecords(bool last);

    // Running counts for a progress display: matching files seen, bytes.
    std::int64_t FilesMatched() const noexcept { return filesMatched_.load(std::memory_order_relaxed); }
    Size BytesCounted() const noexcept { return bytesCounted_.load(std::memory_order_relaxed); }

private:
    struct TResult {
        TWalkAnswer Answer;
        bool Done = false;
    };

    bool Stopping() const noexcept;
    // next receives a subfolder for this worker to walk next, if any.
    void WalkFolder(TWalkNode *node, TWalkBuffers &buffers, TWalkNode *&next);
    void ListRunFolder(TWalkNode *node, TWalkBuffers &buffers);
    // For a folder the caller asked about: the answer when no listing is
    // needed (not a folder, a pseudo file system, or held by the cache).
    bool AnswerWithoutListing(const std::string &path, TWalkAnswer &answer) const;
    bool LookUp(std::string_view key, TWalkAnswer &answer) const;
    // Gives the node the cache's total and marks, when the cache has them.
    bool AnswerFromCache(TWalkNode *node);
    void AddUnreadable(TWalkNode *node, int error);
    Size FileSize(TWalkNode *node, const struct stat &st);
    // Reads the open folder's entries into buffers: subfolder names, and
    // the names of matching files when countFiles.
    void ReadListing(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles);
    // Queues the subfolders listed but the first, which it gives back.
    TWalkNode *PushChildren(TWalkNode *parent, TWalkBuffers &buffers, dev_t device);
    Size StatFiles(TFolderReader &reader, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count);
    static void Finish(TWalkNode *node) noexcept;
    void MergeExtra(TWalkNode *child, TWalkNode *parent);
    void FolderDone(std::size_t index, TWalkAnswer answer);
    void Record(std::string &&path, Size total, TUnreadable unreadable);
    TWalkNode *NewTop(std::string path, std::size_t index);

    TWalkShared shared_;
    TWalkPool &pool_;
    const std::string filter_;
    const bool useCache_;
    const bool matchAll_; // the filter "*": no name needs matching
    const TMeasure measure_;
    // Under size on disk with every file, a folder's own blocks count too.
    const bool countFolderBlocks_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> filesMatched_{0};
    std::atomic<Size> bytesCounted_{0};

    // Three locks, so that the caller waiting on changed_ never queues
    // behind workers recording totals: mutex_ for what the caller waits
    // for, recordsMutex_ for the completed totals, extraMutex_ for the
    // nodes' TWalkExtra and the list of errors.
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
    std::vector<std::pair<std::string, int>> errors_;
    std::int64_t errorCount_ = 0;
    std::vector<TResult> results_;
    std::vector<TWalkRecord> records_;
    bool recordsTaken_ = false;
};
