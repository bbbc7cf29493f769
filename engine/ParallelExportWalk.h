#pragma once
#include "FolderListing.h"
#include "ScanEntry.h"

#include <atomic>
#include <condition_variable>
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
        std::atomic<int> State{0}; // 0 waiting, 1 being listed, 2 listed
        int Fd = -1;
        bool FdOpen = false;
        std::atomic<int> Unopened{0}; // subfolders not yet opened
        bool InQueue = false, Orphaned = false; // under the queue's lock
        // What listing found.
        bool Gone = false, NotFolder = false, Pseudo = false, OtherFs = false, ReadError = false;
        int ReadErrno = 0;
        struct stat St {};
        std::string Names; // of the files, NUL-terminated each
        std::vector<TFile> Files;
        std::vector<TNode *> Children; // owned; nulled once fed and freed
    };

    void List(TNode *node) noexcept;
    void ListOpen(TNode *node);
    void ChildOpened(TNode *parent) noexcept;
    void Claim(TNode *node);
    // One listed folder less ahead of the caller.
    void Fed();
    void Release(TNode *node);
    void Work();
    void StopWorkers();
    void DeleteTree(TNode *node);

    TScanSink &sink_;
    TScanSink *second_;
    unsigned workerCount_;
    TPseudoFileSystems pseudo_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_, listed_;
    std::deque<TNode *> queue_;
    int ahead_ = 0; // listed and not yet fed, under mutex_
    bool stop_ = false;
};
