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
#include <shared_mutex>
#include <string>
#include <vector>

class TWalkJob;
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
    std::shared_mutex *CacheLock = nullptr; // shared while a worker looks up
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
};

// One request to the workers: some folders to total (each like a walk of
// GetDirspan), or one folder to list first, whose subfolders then become
// those folders. The caller collects the totals in its own order while the
// workers go on; the subfolder totals that complete are kept for the cache.
class TWalkJob : public std::enable_shared_from_this<TWalkJob> {
public:
    TWalkJob(const TWalkShared &shared, TWalkPool &pool, std::string filter, bool useCache);

    const std::string &Filter() const noexcept { return filter_; }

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
    Size FolderTotal(std::size_t i) const;

    // Makes the workers drop what is left of this job at their next entry.
    void Stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    // Hands over the subfolder totals completed so far; totals that
    // complete later are dropped.
    std::vector<TWalkRecord> TakeRecords();

    // Running counts for a progress display: matching files seen, bytes.
    std::int64_t FilesMatched() const noexcept { return filesMatched_.load(std::memory_order_relaxed); }
    Size BytesCounted() const noexcept { return bytesCounted_.load(std::memory_order_relaxed); }

private:
    struct TResult {
        Size Total = 0;
        bool Done = false;
    };

    bool Stopping() const noexcept;
    // next receives a subfolder for this worker to walk next, if any.
    void WalkFolder(TWalkNode *node, TWalkBuffers &buffers, TWalkNode *&next);
    void ListRunFolder(TWalkNode *node, TWalkBuffers &buffers);
    // For a folder the caller asked about: the answer when no listing is
    // needed (not a folder, a pseudo file system, or held by the cache).
    bool AnswerWithoutListing(const std::string &path, Size &total) const;
    bool LookUp(std::string_view key, Size &total) const;
    // Queues the subfolders listed but the first, which it gives back.
    TWalkNode *PushChildren(TWalkNode *parent, TWalkBuffers &buffers, dev_t device);
    Size StatFiles(TFolderReader &reader, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count);
    static void Finish(TWalkNode *node) noexcept;
    void FolderDone(std::size_t index, Size total);
    void Record(std::string &&path, Size total);
    TWalkNode *NewTop(std::string path, std::size_t index);

    TWalkShared shared_;
    TWalkPool &pool_;
    const std::string filter_;
    const bool useCache_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> filesMatched_{0};
    std::atomic<Size> bytesCounted_{0};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool listed_ = false;
    bool looseDone_ = false;
    std::vector<std::string> folders_; // written before listed_ is set
    Size looseTotal_ = 0;
    std::int64_t looseCount_ = 0;
    std::vector<TResult> results_;
    std::vector<TWalkRecord> records_;
    bool recordsTaken_ = false;
};
