// The count shown before a delete, made by the walker that makes the totals,
// so that it follows the same rules: a file of several links once, kernel
// file systems and other file systems left out, under size on disk every
// folder's own blocks.
#include "RemoveTree.h"

#include "FolderListing.h"
#include "OwnedFd.h"
#include "WalkJob.h"
#include "WalkPool.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the thread that waits for the walk passes its progress on.
constexpr std::chrono::milliseconds kSlice{3};
// Descriptors the walk keeps open for folders whose subfolders wait: a few,
// as a delete does, the rest of the process's left to the window's walks.
constexpr int kDescriptorBudget = 64;

bool SameFolder(const struct stat &st, const TFolderIdentity &folder)
{
    return S_ISDIR(st.st_mode) && st.st_dev == folder.Device && st.st_ino == folder.Inode;
}

// Opens the captured folder in the folder that holds it, without following
// a link, and makes sure it is the folder captured; -1 otherwise.
int OpenCaptured(const TFolderIdentity &folder)
{
    const std::string parentPath = folder.ParentPath();
    int fd = -1;
    if (parentPath.empty()) {
        fd = ::open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        const TOwnedFd parent{::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (parent.Fd >= 0)
            fd = ::openat(parent.Fd, folder.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !SameFolder(st, folder))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// What one count's jobs reach, owned with them.
struct TTallyShared {
    TFolderCacheMap Cache; // empty: the count is of the disk as it is now
    std::mutex CacheLock;
    TPseudoFileSystems Pseudo;
    std::atomic<bool> Cancel{false}; // when no progress brings its own
    std::atomic<std::uint64_t> FoldersListed{0};
    std::atomic<std::uint64_t> MatchedListed{0};
    std::atomic<int> KeptDescriptors{0};
};

// Moves on whenever either walk does; stands still while both wait.
std::uint64_t Steps(const TWalkJob &job, const std::atomic<std::uint64_t> &listed)
{
    return listed.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(job.FilesMatched()) +
           static_cast<std::uint64_t>(job.Progress());
}

} // namespace

TTreeTally TallyTree(const TFolderIdentity &folder, const std::string &filter, TTreeProgress *progress,
                     TMeasure measure)
{
    TTreeTally tally;
    const TOwnedFd root{OpenCaptured(folder)};
    if (root.Fd < 0)
        return tally;
    // The walk goes through the very folder opened, whatever happens to its
    // path meanwhile; where the system has no such names, it goes by the
    // path, and the folder is checked again after.
    std::string walked = "/proc/self/fd/" + std::to_string(root.Fd);
    struct stat st;
    bool byPath = false;
    if (!StatAnyLength(walked.c_str(), st, true) || !SameFolder(st, folder)) {
        walked = folder.Path;
        byPath = true;
    }
    const std::string prefix = walked + "/";

    auto state = std::make_shared<TTallyShared>();
    TWalkShared shared;
    shared.Cache = &state->Cache;
    shared.CacheLock = &state->CacheLock;
    shared.Pseudo = &state->Pseudo;
    // A delete stays on the folder's file system: so does its count.
    shared.OneFileSystem = true;
    shared.KeepTotals = false;
    // The workers stop between two files once Cancel is set. They are
    // joined before this returns, so the progress outlives them.
    shared.CancelRequested = progress ? &progress->Cancel : &state->Cancel;
    shared.FoldersListed = &state->FoldersListed;
    shared.KeptDescriptors = &state->KeptDescriptors;
    shared.DescriptorBudget = kDescriptorBudget;
    if (progress) {
        // Where the walk is: the folder that does not answer when it stands
        // still. Its path as the user knows it.
        shared.BeforeListing = [progress, &prefix, &folder](const std::string &path) {
            if (path.empty())
                return; // past the length kept: the last folder named stands
            if (path.size() <= prefix.size())
                progress->SetWhere(folder.Path);
            else if (path.starts_with(prefix))
                progress->SetWhere(folder.Path + "/" + path.substr(prefix.size(), path.size() - prefix.size() - 1));
            else
                progress->SetWhere(path.substr(0, path.size() - 1));
        };
        if (progress->BeforeEntry)
            shared.BeforeEntry = [progress] { progress->BeforeEntry(); };
    }
    shared.KeepAlive = state;
    TWalkShared matchedShared = shared;
    matchedShared.FoldersListed = &state->MatchedListed;

    // One worker: the walk goes in listing order, as the delete after it,
    // and the folder it waits on is the one it names.
    const auto pool = std::make_shared<TWalkPool>(1, &TWalkJob::Process, TThreadFactory{}, TWorkerPacing{},
                                                  &TWalkJob::GiveUp);
    std::shared_ptr<TWalkJob> all, matched;
    {
        all = std::make_shared<TWalkJob>(shared, pool, "*", false, measure);
        all->StartFolders({walked});
        // Under a filter, the files it counts are a walk of their own: the
        // same rules, the listing read twice.
        if (filter != "*") {
            matched = std::make_shared<TWalkJob>(matchedShared, pool, filter, false, measure);
            matched->StartFolders({walked});
        }
    }
    const auto moved = [&] {
        return Steps(*all, state->FoldersListed) + (matched ? Steps(*matched, state->MatchedListed) : 0);
    };
    const auto report = [&] {
        if (!progress)
            return;
        progress->Done.store(all->FilesMatched(), std::memory_order_relaxed);
        progress->Steps.store(moved(), std::memory_order_relaxed);
    };
    // Where no worker could be started, this thread walks.
    const auto help = [&] {
        if (pool->Threads() == 0)
            pool->HelpOnce();
    };
    while ((help(), !all->WaitFolder(0, kSlice)))
        report();
    while (matched && (help(), !matched->WaitFolder(0, kSlice)))
        report();
    report();

    const TWalkAnswer answer = all->FolderAnswer(0);
    const TWalkAnswer matchedAnswer = matched ? matched->FolderAnswer(0) : answer;
    if (byPath && !ChangedSince(folder).empty())
        return tally; // not the folder captured any more: nothing it holds is known
    const bool onDisk = measure == TMeasure::DiskUsage;
    tally.Files = all->FilesMatched();
    tally.Folders = static_cast<std::int64_t>(state->FoldersListed.load());
    (onDisk ? tally.DiskBytes : tally.Bytes) = answer.Total;
    tally.MatchedFiles = matched ? matched->FilesMatched() : tally.Files;
    (onDisk ? tally.MatchedDiskBytes : tally.MatchedBytes) = matchedAnswer.Total;
    tally.Unreadable = answer.Unreadable.Count;
    // Cancel pressed as the last file was counted still asks nothing.
    tally.Cancelled = !answer.Complete || !matchedAnswer.Complete || shared.CancelRequested->load();
    if (progress)
        progress->Done.store(tally.Files, std::memory_order_relaxed);
    return tally;
}
