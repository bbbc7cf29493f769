/*
 * Walks a folder tree depth first on the caller's thread and feeds one or two sinks, while worker
 * threads list folders ahead. Run lists the root, then keeps a stack of frames: for each subfolder
 * Claim gets the listing, feed passes it to the sinks and Release lets the node go. List reads one
 * folder and queues its subfolders, which Work takes from the newest end. A node's State settles
 * who lists it, and the shared mutex guards the queue, the count of folders ahead and the giving
 * up of a folder.
 */
#include "ParallelExportWalk.h"

#include "MountRoot.h"

#include "Dirspan.h"
#include "ExportWalk.h"

#include "FolderListing.h"
#include "WalkPool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
// With O_NOFOLLOW a subfolder replaced by a link since its parent was listed fails to open instead
// of leading the walk elsewhere. Run opens the root without it, so a link given as the root is
// followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Only the worker writes it: a plain store, no locked instruction.
void Tick(std::atomic<std::uint64_t> &beat) noexcept
{
    beat.store(beat.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

TParallelExportWalk::TParallelExportWalk(TScanSink &sink, TScanSink *second, unsigned workers)
    : sink_(sink), second_(second), workerCount_(workers), s_(std::make_shared<TShared>())
{
}

TParallelExportWalk::~TParallelExportWalk()
{
    StopWorkers();
}

// fetch_sub gives the count before the subtraction: with three subfolders the calls see 3, 2 and
// 1, and the one that sees 1 closes. Callers hold the shared lock.
void TParallelExportWalk::ChildOpened(TNode *parent) noexcept
{
    // The last subfolder to be opened closes its parent: nothing needs the
    // parent's descriptor after that.
    if (parent->Unopened.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ::close(parent->Fd);
        parent->FdOpen = false;
    }
}

// GiveUpStalled tests Opened under the same lock, so a child is counted off its parent by its
// lister or by the watch, never by both.
bool TParallelExportWalk::MarkOpened(TShared &s, TNode *node) noexcept
{
    std::lock_guard lock(s.Mutex);
    if (node->State.load(std::memory_order_relaxed) == 3)
        return false;
    node->Opened = true;
    ChildOpened(node->Parent);
    return true;
}

bool TParallelExportWalk::List(TShared &s, TNode *node) noexcept
{
    const auto dropChildren = [node] {
        for (TNode *child : node->Children)
            delete child;
        node->Children.clear();
    };
    try {
        ListOpen(s, node);
    } catch (...) {
        // Out of memory: the folder is given as unreadable, without entries.
        node->ReadError = true;
        node->Names.clear();
        node->Files.clear();
        dropChildren();
        // ListOpen sets Unopened after its last allocation, so after a throw it is still 0 and no
        // subfolder will close the descriptor later.
        if (node->FdOpen && node->Unopened.load() == 0) {
            ::close(node->Fd);
            node->FdOpen = false;
        }
    }
    std::unique_lock lock(s.Mutex);
    if (node->State.load(std::memory_order_relaxed) == 3) {
        // Given up while the file system kept it: the walk has gone on
        // without it, and may have ended.
        lock.unlock();
        if (node->FdOpen)
            ::close(node->Fd);
        dropChildren();
        Drop(node);
        return false;
    }
    // Off the list under the lock that checked State: GiveUpStalled can no longer give this node
    // up.
    if (s.Watch)
        std::erase(s.Listing, node);
    std::size_t pushed = 0;
    try {
        // Last first, so that a worker taking the newest takes the first.
        for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child, ++pushed) {
            s.Queue.push_back(*child);
            (*child)->InQueue = true;
        }
    } catch (...) {
        // The lock has been held since the first push, so the newest entries are this node's own
        // and no worker has seen them. With the children gone nothing else would close the
        // descriptor, and feed treats the folder as one without subfolders.
        for (; pushed > 0; --pushed)
            s.Queue.pop_back();
        node->ReadError = true;
        dropChildren();
        ::close(node->Fd);
        node->FdOpen = false;
    }
    node->State.store(2, std::memory_order_release);
    ++s.Ahead;
    // Read before unlocking: from then on the caller may feed and free the node.
    const bool more = !node->Children.empty();
    lock.unlock();
    s.Listed.notify_all();
    if (more)
        s.Work.notify_all();
    return true;
}

void TParallelExportWalk::ListOpen(TShared &s, TNode *node)
{
    if (node->Parent) {
        const int parentFd = node->ParentFd;
        int fd;
        do {
            fd = ::openat(parentFd, node->Name.c_str(), kFolderFlags);
        } while (fd < 0 && errno == EINTR);
        Tick(node->Beat);
        if (fd < 0) {
            // Kept before fstatat can overwrite errno. MarkOpened comes after that call, which
            // still needs the parent's descriptor.
            const int error = errno;
            if (::fstatat(parentFd, node->Name.c_str(), &node->St, AT_SYMLINK_NOFOLLOW) != 0)
                node->Gone = true;
            else if (!S_ISDIR(node->St.st_mode))
                node->NotFolder = true; // a file or link put in its place since the listing
            else if ((node->ReadError = IsScanReadFailure(error)))
                node->ReadErrno = error;
            MarkOpened(s, node);
            return;
        }
        // Given up while openat was waiting: no one else knows this descriptor, and List then
        // drops the node.
        if (!MarkOpened(s, node)) {
            ::close(fd);
            return;
        }
        bool mountRoot = false;
        if (s.OneFileSystem ? !StatMountAware(fd, "", node->St, mountRoot) : ::fstat(fd, &node->St) != 0) {
            ::close(fd);
            node->Gone = true;
            return;
        }
        if (s.OneFileSystem && (node->St.st_dev != node->ParentDevice || mountRoot)) {
            ::close(fd);
            node->OtherFs = true;
            return;
        }
        // Asked only where the device changes, since a folder on its parent's device is on a file
        // system already entered. The path through /proc/self/fd names the folder that was opened,
        // even if its name now leads elsewhere.
        if (node->St.st_dev != node->ParentDevice &&
            s.Pseudo.IsPseudo(("/proc/self/fd/" + std::to_string(fd)).c_str(), node->St.st_dev)) {
            ::close(fd);
            node->Pseudo = true;
            return;
        }
        node->Fd = fd;
        node->FdOpen = true;
    }

    std::unique_ptr<char[]> buffer(new char[kReadBufferSize]);
    std::string subfolders;
    // The node keeps its descriptor: the reader only borrows it.
    TFolderReader reader(buffer.get(), kReadBufferSize);
    reader.Adopt(node->Fd);
    TListedEntry listed;
    while (reader.Next(listed)) {
        Tick(node->Beat);
        if (IsDotOrDotDot(listed.Name.data()))
            continue;
        std::string &list = listed.IsFolder ? subfolders : node->Names;
        // Takes the terminating NUL along, so the names lie packed in one string: "a" and "bc"
        // become a, NUL, b, c, NUL, starting at 0 and 2.
        list.append(listed.Name.data(), listed.Name.size() + 1);
    }
    const int error = reader.Error();
    reader.Release();
    if ((node->ReadError = IsScanReadFailure(error)))
        node->ReadErrno = error;
    std::string kept;
    for (std::size_t at = 0; at < node->Names.size();) {
        const char *name = node->Names.c_str() + at;
        const std::size_t length = std::strlen(name);
        // The offset counts in kept, which replaces Names below: of a, b and c with b gone, c
        // starts at 2, not at 4.
        TFile file{kept.size(), 0, {}};
        if (::fstatat(node->Fd, name, &file.St, AT_SYMLINK_NOFOLLOW) != 0)
            file.Error = errno;
        Tick(node->Beat);
        if (file.Error && !IsScanReadFailure(file.Error)) {
            // Gone since the listing.
        } else if (!file.Error && S_ISDIR(file.St.st_mode)) {
            subfolders.append(name, length + 1); // the listing did not say what it is
        } else {
            kept.append(name, length + 1);
            node->Files.push_back(file);
        }
        at += length + 1;
    }
    node->Names.swap(kept);

    for (std::size_t at = 0; at < subfolders.size();) {
        auto child = std::make_unique<TNode>();
        child->Parent = node;
        child->ParentFd = node->Fd;
        child->ParentDevice = node->St.st_dev;
        child->Name = subfolders.c_str() + at;
        at += child->Name.size() + 1;
        node->Children.push_back(child.release());
    }
    // Set before List queues the children, so no worker can count one off too early; the lock
    // taken there makes the value visible to them.
    node->Unopened.store(static_cast<int>(node->Children.size()), std::memory_order_relaxed);
    if (node->Children.empty()) {
        ::close(node->Fd);
        node->FdOpen = false;
    }
}

// One worker's loop: take a node, claim it, list it. The limit on folders ahead holds back only
// the queue; a Wanted node is listed even then, or the caller would wait for a worker that waits
// for the caller to feed.
void TParallelExportWalk::Work(const std::shared_ptr<TShared> &s, std::size_t index)
{
    for (;;) {
        TNode *node;
        {
            std::unique_lock lock(s->Mutex);
            s->Work.wait(lock, [&] { return s->Stop || s->Wanted || (!s->Queue.empty() && s->Ahead < MaxAhead); });
            if (s->Stop)
                return;
            if (s->Wanted) {
                // Left in the queue: the worker that takes it there passes it by.
                node = s->Wanted;
                s->Wanted = nullptr;
            } else {
                node = s->Queue.back();
                s->Queue.pop_back();
                node->InQueue = false;
                if (node->State.load(std::memory_order_relaxed) == 3) {
                    lock.unlock();
                    Drop(node);
                    continue;
                }
                // Release left it here because it was still queued; the caller has let it go, so
                // it is freed here.
                if (node->Orphaned) {
                    lock.unlock();
                    delete node;
                    continue;
                }
            }
            // Claimed under the lock: once the caller has listed and fed it
            // itself, it may free it as soon as it is out of the queue.
            int waiting = 0;
            // Fails when the caller has claimed the node itself, or when it was listed as Wanted
            // before it came off the queue. InQueue is false by now, so Release will free it.
            if (!node->State.compare_exchange_strong(waiting, 1, std::memory_order_acq_rel))
                continue;
            node->Worker = index;
            if (s->Watch)
                s->Listing.push_back(node); // within its capacity: one a worker
        }
        if (!List(*s, node)) {
            TWalkPool::CountStuck(-1);
            return; // given up: another worker has taken this one's place
        }
    }
}

// Pairs with the increment in List or, for a folder given up, in GiveUpStalled.
void TParallelExportWalk::Fed()
{
    {
        std::lock_guard lock(s_->Mutex);
        --s_->Ahead;
    }
    s_->Work.notify_all();
}

void TParallelExportWalk::Release(TNode *node)
{
    if (node->State.load(std::memory_order_acquire) == 3) {
        Drop(node);
        return;
    }
    std::unique_lock lock(s_->Mutex);
    if (node->InQueue) {
        node->Orphaned = true; // the worker that takes it frees it
        return;
    }
    lock.unlock();
    delete node;
}

// Uses a list instead of recursion, so that a deep tree cannot exhaust the call stack. The workers
// must have stopped. Null children were released during the walk; those of a folder given up are
// freed by its worker in List.
void TParallelExportWalk::DeleteTree(TNode *node)
{
    std::lock_guard lock(s_->Mutex);
    std::vector<TNode *> left{node};
    while (!left.empty()) {
        TNode *n = left.back();
        left.pop_back();
        if (n->State.load(std::memory_order_acquire) == 3) {
            Drop(n); // its worker may still be in it
            continue;
        }
        for (TNode *child : n->Children)
            if (child)
                left.push_back(child);
        if (n->FdOpen)
            ::close(n->Fd);
        if (n->InQueue)
            n->Orphaned = true; // freed with the queue
        else
            delete n;
    }
}

bool TParallelExportWalk::Run(const std::string &folder)
{
    const std::string rootName = TExportWalk::RootName(folder);
    auto root = std::make_unique<TNode>();
    root->Fd = OpenAnyLength(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root->Fd < 0) {
        // Saved before StatAnyLength can change errno. A folder that exists but cannot be opened
        // is fed as one empty folder and counts as a finished walk; otherwise the open's error is
        // thrown.
        const int error = errno;
        struct stat st;
        if (!StatAnyLength(folder.c_str(), st, true) || !S_ISDIR(st.st_mode))
            throw std::system_error(error, std::generic_category(), folder);
        TScanEntry entry = ScanEntryOf(rootName, st);
        entry.ReadError = IsScanReadFailure(error);
        entry.ReadErrno = entry.ReadError ? error : 0;
        sink_.BeginFolder(entry);
        if (second_)
            second_->BeginFolder(entry);
        sink_.EndFolder();
        if (second_)
            second_->EndFolder();
        return true;
    }
    root->FdOpen = true;
    if (::fstat(root->Fd, &root->St) != 0) {
        const int error = errno;
        ::close(root->Fd);
        throw std::system_error(error, std::generic_category(), folder);
    }
    s_->Stop = false;
    s_->Ahead = 0;
    s_->OneFileSystem = OneFileSystem;
    s_->Watch = StallTimeout.count() > 0;
    const unsigned workers = s_->Watch ? std::max(1u, workerCount_) : workerCount_;
    if (s_->Watch)
        s_->Listing.reserve(workers);
    // At the thread limit the caller lists what no worker gets to, all of
    // it when none started.
    for (unsigned i = 0; i < workers && StartWorker(); ++i) {
    }

    // A folder whose subtree is being walked. Next is raised as a child is taken, so the child in
    // hand is at Next - 1.
    struct TFrame {
        TNode *Node;
        std::size_t Next;
    };
    std::vector<TFrame> frames;
    bool stopped = false;
    const auto begin = [&](const TScanEntry &e) {
        sink_.BeginFolder(e);
        if (second_)
            second_->BeginFolder(e);
    };
    const auto file = [&](const TScanEntry &e) {
        sink_.File(e);
        if (second_)
            second_->File(e);
    };
    const auto end = [&] {
        sink_.EndFolder();
        if (second_)
            second_->EndFolder();
    };
    // Feeds a listed folder and its files; true when its subtree follows.
    const auto feed = [&](TNode *node, std::string_view name) {
        // First, whatever the outcome: a folder that is gone or given up was counted as ahead too.
        Fed();
        if (node->State.load(std::memory_order_acquire) == 3) {
            // Given up: a folder that could not be read, its worker still in it.
            TScanEntry entry;
            entry.Name = name;
            entry.Folder = true;
            // Only the parent's device is used: the worker may still be writing St and the other
            // results.
            entry.Device = static_cast<std::uint64_t>(node->ParentDevice);
            entry.ReadError = true;
            entry.ReadErrno = kNotResponding;
            begin(entry);
            end();
            return false;
        }
        if (node->Gone)
            return false;
        TScanEntry entry = ScanEntryOf(name, node->St);
        if (node->NotFolder) {
            file(entry);
            return false;
        }
        entry.ReadError = node->ReadError;
        entry.ReadErrno = node->ReadErrno;
        if (node->Pseudo)
            entry.Excluded = TScanExcluded::KernelFs;
        else if (node->OtherFs)
            entry.Excluded = TScanExcluded::OtherFs;
        begin(entry);
        for (const TFile &f : node->Files) {
            const char *fileName = node->Names.c_str() + f.NameOffset;
            if (f.Error) {
                TScanEntry failed;
                failed.Name = fileName;
                failed.Device = static_cast<std::uint64_t>(node->St.st_dev);
                failed.ReadError = true;
                failed.ReadErrno = f.Error;
                file(failed);
            } else {
                file(ScanEntryOf(fileName, f.St));
            }
        }
        // What was fed is not needed again.
        std::string().swap(node->Names);
        // clear would keep the capacity, and the node lives on until its whole subtree has been
        // fed.
        std::vector<TFile>().swap(node->Files);
        if (node->Children.empty()) {
            end();
            return false;
        }
        return true;
    };

    // Whether the walk ends, stops or fails: no worker left, nothing held.
    const auto tearDown = [&] {
        // The workers end first, so that none takes a node while the tree is freed. DeleteTree
        // only marks queued nodes Orphaned; the loop over the queue then frees them, and lets go
        // of those given up as the queue's holder.
        StopWorkers();
        DeleteTree(root.release());
        std::lock_guard lock(s_->Mutex);
        for (TNode *node : s_->Queue)
            if (node->State.load(std::memory_order_acquire) == 3)
                Drop(node);
            else if (node->Orphaned)
                delete node;
        s_->Queue.clear();
    };
    try {
        List(*s_, root.get());
        if (feed(root.get(), rootName))
            frames.push_back({root.get(), 0});
        while (!frames.empty()) {
            if (ShouldStop && ShouldStop()) {
                stopped = true;
                break;
            }
            // Valid only until frames grows: push_back below may move the frames, so top is not
            // used after it.
            TFrame &top = frames.back();
            if (top.Next == top.Node->Children.size()) {
                end();
                TNode *done = top.Node;
                frames.pop_back();
                if (!frames.empty()) {
                    // Nulled before Release, or DeleteTree would free the node again. The root has
                    // no such slot and stays with root until tearDown.
                    frames.back().Node->Children[frames.back().Next - 1] = nullptr;
                    Release(done);
                }
                continue;
            }
            TNode *child = top.Node->Children[top.Next++];
            Claim(child);
            if (feed(child, child->Name)) {
                frames.push_back({child, 0});
            } else {
                top.Node->Children[top.Next - 1] = nullptr;
                Release(child);
            }
        }
    } catch (...) {
        tearDown();
        throw;
    }
    tearDown();
    return !stopped;
}
