#pragma once
#include "FolderListing.h"
#include "ScanEntry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// The export walk of TExportWalk with worker threads that list folders and
// look at their files ahead of the caller, who feeds the sinks in the same
// order as the single-threaded walk: a folder, its files, then each
// subfolder's subtree. The caller lists a folder itself when no worker has
// got to it, so it never waits for a queue. At most MaxAhead folders are
// listed ahead of what the caller has fed, which bounds the memory and the
// descriptors held; a folder's descriptor is closed as soon as its
// subfolders are all opened (relative to it, never by a full path).
class TParallelExportWalk {
public:
    TParallelExportWalk(TScanSink &sink, TScanSink *second, unsigned workers);
    ~TParallelExportWalk();
    TParallelExportWalk(const TParallelExportWalk &) = delete;
    TParallelExportWalk &operator=(const TParallelExportWalk &) = delete;

    // Checked before each folder on the caller's thread: true stops the walk.
    std::function<bool()> ShouldStop;
    // As TExportWalk::OneFileSystem.
    bool OneFileSystem = false;
    // When not 0, a folder whose file system gives no answer for this long
    // (a hung FUSE or network mount) is given up: it is saved as a folder
    // that could not be read (kNotResponding), without its contents, and
    // the walk goes on. Its worker is left to come back on its own, never
    // joined (counted in TWalkPool::StuckWorkers), and a fresh one takes
    // its place. The folders below the root are then listed by workers
    // only, never on the caller's thread, and one worker runs at least.
    // 0: the walk waits for every folder as long as it takes.
    std::chrono::milliseconds StallTimeout{0};

    // As TExportWalk::Run.
    bool Run(const std::string &folder);

    static constexpr int MaxAhead = 256;

private:
    struct TFile {
        std::size_t NameOffset;
        int Error; // 0 when St holds its attributes
        struct stat St;
    };
    struct TNode {
        TNode *Parent = nullptr;
        std::string Name;
        // 0 waiting, 1 being listed, 2 listed, 3 given up (see StallTimeout):
        // the node then belongs to those Holders counts, the worker among them.
        std::atomic<int> State{0};
        int Fd = -1;
        bool FdOpen = false;
        std::atomic<int> Unopened{0}; // subfolders not yet opened
        bool InQueue = false, Orphaned = false; // under the shared lock
        // The parent's descriptor and device, taken when the node was found:
        // a worker given up may come back after the parent is gone.
        int ParentFd = -1;
        dev_t ParentDevice = 0;
        // What listing found.
        bool Gone = false, NotFolder = false, Pseudo = false, OtherFs = false, ReadError = false;
        int ReadErrno = 0;
        struct stat St {};
        std::string Names; // of the files, NUL-terminated each
        std::vector<TFile> Files;
        std::vector<TNode *> Children; // owned; nulled once fed and freed
        // The stall watch's. Beat moves with every answer the listing gets;
        // the rest is under the shared lock.
        std::atomic<std::uint64_t> Beat{0};
        bool Opened = false; // the parent no longer waits for its descriptor
        bool Watched = false;
        std::uint64_t SeenBeat = 0;
        std::chrono::steady_clock::time_point QuietSince;
        std::size_t Worker = 0; // in workers_, while being listed
        std::atomic<int> Holders{0};
    };
    // What the workers share with the caller. Each worker holds it too, so
    // that one given up never touches a walk that has ended.
    struct TShared {
        std::mutex Mutex;
        std::condition_variable Work, Listed;
        std::deque<TNode *> Queue;
        TNode *Wanted = nullptr; // the caller waits for it: listed whatever is ahead
        std::vector<TNode *> Listing; // by workers now, when watched
        bool Watch = false;
        int Ahead = 0; // listed and not yet fed
        bool Stop = false;
        bool OneFileSystem = false;
        TPseudoFileSystems Pseudo;
    };

    // Lists the node; false when it was given up meanwhile, and then left.
    static bool List(TShared &s, TNode *node) noexcept;
    static void ListOpen(TShared &s, TNode *node);
    // The node's parent no longer waits for it to be opened; false when the
    // node was given up (the parent may be gone).
    static bool MarkOpened(TShared &s, TNode *node) noexcept;
    static void ChildOpened(TNode *parent) noexcept;
    // One holder of a node given up lets it go; the last frees it.
    static void Drop(TNode *node) noexcept;
    static void Work(const std::shared_ptr<TShared> &s, std::size_t index);
    void Claim(TNode *node);
    // One listed folder less ahead of the caller.
    void Fed();
    void Release(TNode *node);
    bool StartWorker();
    void StopWorkers();
    // With the shared lock held: gives up every folder a worker has been
    // in for StallTimeout without an answer.
    void GiveUpStalled();
    std::chrono::milliseconds WatchSlice() const;
    void DeleteTree(TNode *node);

    TScanSink &sink_;
    TScanSink *second_;
    unsigned workerCount_;
    std::shared_ptr<TShared> s_;
    std::vector<std::thread> workers_; // a given-up worker's is left detached
    unsigned alive_ = 0;               // workers not given up
};
