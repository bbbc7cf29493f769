#include "WalkJob.h"

#include "MountRoot.h"

#include "WalkPool.h"
#include "Wildcard.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A huge folder's progress shows while its files are still being counted.
constexpr std::int64_t kProgressEvery = 4096;
// Folders whose path is longer are not kept by path: see TWalkNode::Path.
constexpr std::size_t kMaxKeptPath = PATH_MAX;
constexpr std::size_t kMaxChanged = 1000;

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder's path as given and as the cache's key, which ends in "/".
std::string WithDelimiter(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string WithoutDelimiter(const std::string &key)
{
    return key.size() > 1 && key.back() == '/' ? key.substr(0, key.size() - 1) : key;
}

template <class F> void ForEachName(const std::string &names, F f)
{
    for (const char *p = names.data(), *end = p + names.size(); p < end; p += std::strlen(p) + 1)
        f(p);
}

// Failures that leave a total short. A folder gone since its parent was
// listed, or a link put in its place, simply holds nothing.
bool IsReadFailure(int error)
{
    return error != 0 && error != ENOENT && error != ENOTDIR && error != ELOOP;
}

// A folder listed as a folder that is now something else, or gone.
bool IsChange(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

Size Allocated(const struct stat &st)
{
    return static_cast<Size>(st.st_blocks) * 512;
}

// The reason a failure on a worker is marked with.
int FaultError() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    } catch (...) {
        return EIO;
    }
}

// The path of a folder past the length kept, with a "/" after it, for the
// files it hands to a collection; valid until this worker asks again. Made
// from its parent's path when this worker made that one last, as it does
// going down a chain: one name per folder, where a walk up the whole depth
// for each folder made a chain 60,000 deep take minutes. The parent is
// known by its node and identity, which it keeps while a folder below it is
// walked. Falls back on `full` otherwise.
template <typename TFull>
const std::string &LongPathOf(const void *job, const TWalkNode *node, const TFull &full)
{
    thread_local struct {
        const void *Job = nullptr;
        const TWalkNode *Node = nullptr;
        dev_t Device = 0;
        ino_t Inode = 0;
        std::size_t Length = 0;
        std::string Path;
    } last;
    const TWalkNode *above = node->Above;
    if (above && above->Path.empty() && last.Job == job && last.Node == above && last.Device == above->Device &&
        last.Inode == above->Inode && last.Length == above->PathLength) {
        last.Path.append(node->NameInAbove());
    } else {
        last.Path = full();
    }
    last.Path += '/';
    last.Job = job;
    last.Node = node;
    last.Device = node->Device;
    last.Inode = node->Inode;
    last.Length = node->PathLength;
    return last.Path;
}

} // namespace

std::string_view TWalkNode::NameInAbove() const
{
    if (!Path.empty() && Above) {
        // The key's last name, between the last two "/".
        const std::size_t end = Path.size() - 1;
        const std::size_t start = Path.rfind('/', end - 1) + 1;
        return std::string_view(Path).substr(start, end - start);
    }
    return Name;
}

TWalkJob::TWalkJob(const TWalkShared &shared, std::shared_ptr<TWalkPool> pool, std::string filter, bool useCache,
                   TMeasure measure)
    : shared_(shared), pool_(std::move(pool)), filter_(std::move(filter)),
      cacheKey_(shared.OneFileSystem ? OneFileSystemKey(filter_) : filter_), useCache_(useCache),
      matchAll_(filter_ == "*"), measure_(measure),
      countFolderBlocks_(measure == TMeasure::DiskUsage && filter_ == "*")
{
}

TWalkJob::~TWalkJob()
{
    // No worker given up is out any more: the folders kept for them go.
    for (TWalkNode *node : held_) {
        const int fd = node->Fd.load(std::memory_order_relaxed);
        if (fd >= 0)
            ::close(fd);
        delete node;
    }
    if (runFolder_) {
        const int fd = runFolder_->Fd.load(std::memory_order_relaxed);
        if (fd >= 0)
            ::close(fd);
        delete runFolder_;
    }
}

bool TWalkJob::Stopping() const noexcept
{
    return stop_.load(std::memory_order_relaxed) || shared_.CancelRequested->load(std::memory_order_relaxed);
}

TWalkNode *TWalkJob::NewTop(std::string path, std::size_t index, TWalkNode *above)
{
    auto *node = new TWalkNode;
    node->Job = this;
    node->Owner = shared_from_this();
    node->Above = above;
    node->PathLength = path.size();
    node->Path = std::move(path);
    node->Index = index;
    return node;
}

void TWalkJob::StartFolders(const std::vector<std::string> &paths)
{
    {
        std::lock_guard lock(mutex_);
        folders_ = paths;
        results_.assign(paths.size(), {});
        listed_ = looseDone_ = true;
    }
    std::vector<TWalkNode *> tops;
    try {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TWalkAnswer answer;
            if (AnswerWithoutListing(paths[i], answer))
                FolderDone(i, std::move(answer));
            else
                tops.push_back(NewTop(WithDelimiter(paths[i]), i, nullptr));
        }
        pool_->Push(tops.data(), tops.size());
    } catch (...) {
        for (TWalkNode *top : tops)
            delete top;
        throw;
    }
}

void TWalkJob::StartListing(const std::string &folder, TListing what)
{
    listing_ = what;
    runFolder_ = new TWalkNode;
    runFolder_->Job = this;
    runFolder_->Owner = shared_from_this(); // given up once listed
    runFolder_->Path = folder;
    runFolder_->Kind = TWalkNode::TKind::Listing;
    runFolder_->Anchor = true;
    try {
        pool_->Push(runFolder_);
    } catch (...) {
        runFolder_->Owner.reset();
        throw;
    }
}

bool TWalkJob::LookUp(std::string_view key, TWalkAnswer &answer) const
{
    if (!useCache_ || key.empty())
        return false;
    std::lock_guard lock(*shared_.CacheLock);
    const auto found = shared_.Cache->find(key);
    if (found == shared_.Cache->end())
        return false;
    const TDirspan::TFilterSize *size = found->second.Find(cacheKey_, measure_);
    if (!size)
        return false;
    answer.Total = size->Value;
    answer.Unreadable = size->Unreadable();
    answer.Linked = size->Linked();
    if (collect_)
        collect_->MarkIncomplete(); // its files are not seen
    return true;
}

bool TWalkJob::AnswerWithoutListing(const std::string &path, TWalkAnswer &answer) const
{
    answer = {};
    struct stat st;
    // The folder asked about may be a link the user chose: it is followed.
    if (path.empty() || !StatAnyLength(path.c_str(), st, true) || !S_ISDIR(st.st_mode))
        return true;
    if (shared_.Pseudo->IsPseudo(path.c_str(), st.st_dev)) {
        answer.Pseudo = true;
        return true;
    }
    return LookUp(WithDelimiter(path), answer);
}

bool TWalkJob::Beyond(int at, const char *name, struct stat &st, dev_t parentDevice) const
{
    bool mountRoot = false;
    if (!StatMountAware(at, name, st, mountRoot))
        return false; // met again, and said, when it is opened
    return S_ISDIR(st.st_mode) && (st.st_dev != parentDevice || mountRoot);
}

bool TWalkJob::AnswerSubfolder(int runFd, dev_t runDevice, const char *name, const std::string &path,
                               TWalkAnswer &answer) const
{
    answer = {};
    struct stat st;
    // A subfolder of the run is looked at as listed: a link in its place
    // is a link, not the folder it points to. The glance asks no file
    // system that may have stopped answering (a hung mount on a subfolder):
    // that is for the worker that opens it, which a watch can give up.
    bool mountRoot = false;
    if (!GlanceAt(runFd, name, st, mountRoot) || !S_ISDIR(st.st_mode))
        return true;
    if (shared_.OneFileSystem && (st.st_dev != runDevice || mountRoot)) {
        answer.OtherFileSystem = true;
        return true;
    }
    if (shared_.Pseudo->IsPseudo(path.c_str(), st.st_dev)) {
        answer.Pseudo = true;
        return true;
    }
    return LookUp(WithDelimiter(path), answer);
}

bool TWalkJob::AnswerFromCache(TWalkNode *node)
{
    TWalkAnswer cached;
    if (!LookUp(node->Path, cached))
        return false;
    node->Total.store(cached.Total, std::memory_order_relaxed);
    if (cached.Unreadable.Count || (cached.Linked && !cached.Linked->empty())) {
        std::lock_guard lock(extraMutex_);
        node->Extra = std::make_unique<TWalkExtra>();
        node->Extra->Unreadable = std::move(cached.Unreadable);
        // The record's files of several links merge with the rest of the
        // walk, so a file also met elsewhere still counts once.
        if (cached.Linked)
            node->Extra->Linked = *cached.Linked;
    }
    return true;
}

std::string TWalkJob::ShownPath(const TWalkNode *node) const
{
    if (!node->Path.empty())
        return WithoutDelimiter(node->Path);
    // Past the length kept: made from the names up to a folder that has one.
    std::vector<std::string_view> names;
    const TWalkNode *at = node;
    for (; at && at->Path.empty(); at = at->Above)
        names.push_back(at->NameInAbove());
    std::string path = at ? WithDelimiter(at->Path) : std::string();
    for (std::size_t i = names.size(); i-- > 0;) {
        path.append(names[i]);
        if (i)
            path += '/';
    }
    return path;
}

void TWalkJob::AddUnreadable(TWalkNode *node, int error)
{
    std::string path = ShownPath(node);
    std::lock_guard lock(extraMutex_);
    if (!node->Extra)
        node->Extra = std::make_unique<TWalkExtra>();
    if (errors_.size() < MaxErrors)
        errors_.emplace_back(path, error);
    ++errorCount_;
    node->Extra->Unreadable.Add(std::move(path), error);
}

void TWalkJob::AddFault(TWalkNode *node, int error) noexcept
{
    try {
        AddUnreadable(node, error);
    } catch (...) {
        // No memory even for the mark's text: counted without a name.
        node->Faults.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(extraMutex_);
        ++errorCount_;
    }
}

void TWalkJob::AddChanged(TWalkNode *node)
{
    std::string path = ShownPath(node);
    std::lock_guard lock(extraMutex_);
    if (changedFolders_.size() < kMaxChanged)
        changedFolders_.push_back(std::move(path));
}

void TWalkJob::ReleaseFd(TWalkNode *node) noexcept
{
    if (node->FdUsers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const int fd = node->Fd.exchange(-1, std::memory_order_acq_rel);
        if (fd >= 0) {
            ::close(fd);
            shared_.KeptDescriptors->fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

void TWalkJob::ReleaseAbove(TWalkNode *node) noexcept
{
    if (node->Above && !node->Above->Anchor)
        ReleaseFd(node->Above);
}

int TWalkJob::OpenThroughAnchor(TWalkNode *node)
{
    // The folder it is listed in no longer has a descriptor: go down from
    // one that has, name by name, each folder checked to be the one listed.
    std::vector<TWalkNode *> chain;
    TWalkNode *at = node->Above;
    for (; at && !at->Anchor; at = at->Above)
        chain.push_back(at);
    int fd;
    if (at) {
        fd = ::dup(at->Fd.load(std::memory_order_acquire));
    } else {
        // A folder the caller asked about by its path, links and all.
        TWalkNode *top = chain.back();
        chain.pop_back();
        fd = OpenAnyLength(WithoutDelimiter(top->Path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != top->Device || st.st_ino != top->Inode)) {
            ::close(fd);
            errno = ENOENT;
            return -1;
        }
    }
    for (std::size_t i = chain.size(); fd >= 0 && i-- > 0;) {
        const std::string name(chain[i]->NameInAbove());
        const int next = OpenAtRetry(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(fd);
        fd = next;
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != chain[i]->Device || st.st_ino != chain[i]->Inode)) {
            ::close(fd);
            fd = -1;
            errno = ENOENT; // replaced since it was walked
        } else if (fd < 0) {
            errno = saved;
        }
    }
    if (fd < 0)
        return -1;
    const std::string name(node->NameInAbove());
    const int opened = OpenAtRetry(fd, name.c_str(), kSubfolderFlags);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return opened;
}

int TWalkJob::OpenFolder(TWalkNode *node)
{
    if (!node->Above) // asked about by its path: a link the user chose is followed
        return OpenAnyLength(WithoutDelimiter(node->Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int at = node->Above->Fd.load(std::memory_order_acquire);
    if (at < 0)
        return OpenThroughAnchor(node);
    const std::string_view name = node->NameInAbove();
    if (!node->Path.empty()) {
        // The name is followed by the key's "/": copied out for the call,
        // the key itself is never written (a watcher may read it).
        char copy[NAME_MAX + 1];
        if (name.size() > NAME_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(copy, name.data(), name.size());
        copy[name.size()] = '\0';
        return OpenAtRetry(at, copy, kSubfolderFlags);
    }
    return OpenAtRetry(at, node->Name.c_str(), kSubfolderFlags);
}

void TWalkJob::Process(TWalkNode *node, TWalkBuffers &buffers) noexcept
{
    TWorkerWatch &watch = buffers.Watch;
    if (node->Kind == TWalkNode::TKind::Listing) {
        const std::shared_ptr<TWalkJob> owner = std::move(node->Owner); // may free the job at the end
        watch.Enter(node);
        node->Job->ListRunFolder(node, buffers);
        watch.Leave(node); // given up or not, the job is held here
        return;
    }
    // A worker keeps one subfolder of each folder it lists and goes on with
    // it at once: a chain of single folders needs no other thread to wake.
    while (node) {
        TWalkNode *next = nullptr;
        TWalkJob &job = *node->Job;
        watch.Enter(node);
        try {
            job.WalkFolder(node, buffers, next);
        } catch (...) {
            // Out of memory, or a failure of the system: the folder's total
            // is marked as short, as an unreadable folder's is.
            job.AddFault(node, FaultError());
        }
        if (!watch.Leave(node)) {
            // Given up while this worker was in it: its share above is
            // settled, and the subfolder kept for next ends at once.
            node->Orphaned.store(true, std::memory_order_relaxed);
        }
        Finish(node); // never frees the job while next, below node, is pending
        node = next;
    }
}

void TWalkJob::WalkFolder(TWalkNode *node, TWalkBuffers &buffers, TWalkNode *&next)
{
    const bool top = node->Parent == nullptr;
    int fd = -1;
    {
        // Its use of the folder above ends however this block is left.
        struct TRelease {
            TWalkJob *job;
            TWalkNode *node;
            ~TRelease() { job->ReleaseAbove(node); }
        } release{this, node};
        // Below a folder given up nothing counts any more.
        if (Stopping() || (node->Parent && node->Parent->Orphaned.load(std::memory_order_relaxed))) {
            node->Incomplete.store(true, std::memory_order_relaxed);
            return;
        }
        if (shared_.BeforeListing)
            shared_.BeforeListing(node->Path);
        fd = OpenFolder(node);
        if (fd < 0) {
            // Gone, not a folder any more (a link put in its place), or not
            // readable: it counts 0, unless the cache holds a total for it.
            const int error = errno;
            if (IsChange(error)) {
                if (node->Above)
                    AddChanged(node);
                return;
            }
            // A kernel file system may refuse to be listed: not counted, as
            // when it can be.
            const int at = node->Above ? node->Above->Fd.load(std::memory_order_acquire) : -1;
            struct stat st;
            if (shared_.OneFileSystem && !top && at >= 0 &&
                Beyond(at, std::string(node->NameInAbove()).c_str(), st, node->ParentDevice))
                return;
            if (at >= 0 && StatAtRetry(at, std::string(node->NameInAbove()).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
                st.st_dev != node->ParentDevice && shared_.Pseudo->IsPseudo(ShownPath(node).c_str(), st.st_dev))
                return;
            if (!AnswerFromCache(node) && IsReadFailure(error))
                AddUnreadable(node, error);
            return;
        }
    }
    TFolderReader reader(buffers.Read.get(), TWalkBuffers::ReadSize);
    reader.Adopt(fd);
    struct stat st;
    bool mountRoot = false;
    if (shared_.OneFileSystem && !top) {
        // Asked of the open folder in place of the plain stat: no call more.
        if (!StatMountAware(fd, "", st, mountRoot)) {
            AddUnreadable(node, errno);
            return;
        }
        if (st.st_dev != node->ParentDevice || mountRoot)
            return; // another file system: not counted, as asked
    } else if (!reader.Stat(st)) {
        AddUnreadable(node, errno);
        return;
    }
    node->Device = st.st_dev;
    node->Inode = st.st_ino;
    if ((top || st.st_dev != node->ParentDevice) && shared_.Pseudo->IsPseudoFd(fd, st.st_dev))
        return;
    if (AnswerFromCache(node))
        return;

    ReadListing(reader, node, buffers, true, true);
    if (node->Incomplete.load(std::memory_order_relaxed))
        return;
    if (countFolderBlocks_)
        node->Total.fetch_add(Allocated(st), std::memory_order_relaxed);
    // Subfolders first, so the other workers start on them while this one
    // counts the files.
    next = PushChildren(node, buffers, reader);
    struct TReleaseOwn {
        TWalkJob *job;
        TWalkNode *node;
        bool kept;
        ~TReleaseOwn()
        {
            if (kept)
                job->ReleaseFd(node);
        }
    } releaseOwn{this, node, reader.Fd() < 0};
    std::int64_t count = 0;
    const int listed = releaseOwn.kept ? node->Fd.load(std::memory_order_relaxed) : reader.Fd();
    node->Total.fetch_add(StatFiles(listed, buffers, node, count, true), std::memory_order_relaxed);
}

void TWalkJob::ReadListing(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles,
                           bool stoppable)
{
    shared_.FoldersListed->fetch_add(1, std::memory_order_relaxed);
    buffers.FolderNames.clear();
    buffers.FileNames.clear();
    TListedEntry entry;
    std::int64_t entries = 0;
    while (reader.Next(entry)) {
        buffers.Watch.Tick();
        if (stoppable && Stopping()) {
            node->Incomplete.store(true, std::memory_order_relaxed);
            return;
        }
        if (++entries % kProgressEvery == 0)
            progress_.fetch_add(1, std::memory_order_relaxed);
        if (entry.IsFolder) {
            if (!IsDotOrDotDot(entry.Name.data()))
                buffers.FolderNames.append(entry.Name.data(), entry.Name.size() + 1);
        } else if (countFiles && (matchAll_ || FileMatchesFilter(entry.Name, filter_))) {
            buffers.FileNames.append(entry.Name.data(), entry.Name.size() + 1);
        }
    }
    if (IsReadFailure(reader.Error()))
        AddUnreadable(node, reader.Error());
}

TWalkNode *TWalkJob::PushChildren(TWalkNode *parent, TWalkBuffers &buffers, TFolderReader &reader)
{
    buffers.Children.clear();
    const auto dropChildren = [&] {
        for (TWalkNode *child : buffers.Children)
            delete child;
        buffers.Children.clear();
    };
    try {
        ForEachName(buffers.FolderNames, [&](const char *name) {
            auto *child = new TWalkNode;
            buffers.Children.push_back(child);
            child->Job = this;
            child->Parent = parent;
            child->Above = parent;
            child->ParentDevice = parent->Device;
            const std::size_t nameLength = std::strlen(name);
            child->PathLength = parent->PathLength + nameLength + 1;
            if (!parent->Path.empty() && child->PathLength < kMaxKeptPath) {
                child->Path.reserve(child->PathLength);
                child->Path.append(parent->Path).append(name, nameLength).push_back('/');
            } else {
                child->Name.assign(name, nameLength);
            }
        });
    } catch (...) {
        dropChildren();
        throw;
    }
    if (buffers.Children.empty())
        return nullptr;
    const int children = static_cast<int>(buffers.Children.size());
    // The folder stays open for its subfolders to be opened in, while the
    // process has descriptors to spare; otherwise they are reached from the
    // run's folder, name by name.
    const bool keep =
        shared_.KeptDescriptors->fetch_add(1, std::memory_order_relaxed) < shared_.DescriptorBudget;
    if (keep) {
        parent->FdUsers.store(children + 1, std::memory_order_relaxed); // the subfolders and this worker
        parent->Fd.store(reader.Release(), std::memory_order_release);
    } else {
        shared_.KeptDescriptors->fetch_sub(1, std::memory_order_relaxed);
    }
    parent->Pending.fetch_add(children, std::memory_order_relaxed);
    try {
        // The first is kept by this worker, so one worker alone still walks
        // in listing order.
        pool_->Push(buffers.Children.data() + 1, buffers.Children.size() - 1);
    } catch (...) {
        // Nothing was queued: as if the folder had no subfolders.
        parent->Pending.fetch_sub(children, std::memory_order_relaxed);
        if (keep)
            parent->FdUsers.fetch_sub(children, std::memory_order_relaxed);
        dropChildren();
        throw;
    }
    return buffers.Children.front();
}

Size TWalkJob::FileSize(TWalkNode *node, const struct stat &st)
{
    if (measure_ == TMeasure::FileSize)
        return static_cast<Size>(st.st_size);
    if (st.st_nlink <= 1)
        return Allocated(st);
    // Another name of a file already counted in this folder adds nothing.
    std::lock_guard lock(extraMutex_);
    if (!node->Extra)
        node->Extra = std::make_unique<TWalkExtra>();
    return node->Extra->Linked.try_emplace(TInode{st.st_dev, st.st_ino}, Allocated(st)).second ? Allocated(st) : 0;
}

Size TWalkJob::StatFiles(int fd, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count, bool stoppable)
{
    Size total = 0, reported = 0;
    std::int64_t countReported = 0;
    int failure = 0;
    count = 0;
    std::optional<TFileCollection::TFolder> collected;
    std::string_view longPath;
    if (collect_) {
        if (node->Path.empty())
            longPath = LongPathOf(this, node, [&] { return ShownPath(node); });
        collected.emplace(*collect_, collect_->Relative(node->Path.empty() ? longPath : std::string_view(node->Path)));
    }
    ForEachName(buffers.FileNames, [&](const char *name) {
        if (node->Incomplete.load(std::memory_order_relaxed))
            return;
        if (stoppable && Stopping()) {
            node->Incomplete.store(true, std::memory_order_relaxed);
            return;
        }
        struct stat st;
        // A folder swapped in since the listing is not a file of this one.
        const bool stated = StatAtRetry(fd, name, st, AT_SYMLINK_NOFOLLOW) == 0;
        buffers.Watch.Tick();
        if (stated) {
            if (!S_ISDIR(st.st_mode)) {
                total += FileSize(node, st);
                if (collected)
                    collected->Add(name, st);
            }
        }
        else if (IsReadFailure(errno))
            failure = errno;
        ++count;
        if (count - countReported == kProgressEvery) {
            filesMatched_.fetch_add(count - countReported, std::memory_order_relaxed);
            bytesCounted_.fetch_add(total - reported, std::memory_order_relaxed);
            progress_.fetch_add(1, std::memory_order_relaxed);
            countReported = count;
            reported = total;
        }
    });
    filesMatched_.fetch_add(count - countReported, std::memory_order_relaxed);
    bytesCounted_.fetch_add(total - reported, std::memory_order_relaxed);
    // A folder that lists but whose files cannot be looked at (read but no
    // search permission) is as short as one that cannot be listed.
    if (failure && !node->Incomplete.load(std::memory_order_relaxed))
        AddUnreadable(node, failure);
    return total;
}

bool TWalkJob::Publish(std::vector<std::string> &&folders)
{
    {
        std::lock_guard lock(mutex_);
        if (listed_)
            return false; // given up meanwhile
        results_.assign(folders.size(), {});
        folders_ = std::move(folders);
        listed_ = true;
    }
    changed_.notify_all();
    return true;
}

bool TWalkJob::PublishLoose(Size total, std::int64_t count, TUnreadable &&unreadable, TSharedLinkedFiles linked,
                            Size own)
{
    {
        std::lock_guard lock(mutex_);
        if (looseDone_)
            return false;
        looseTotal_ = total;
        looseCount_ = count;
        looseUnreadable_ = std::move(unreadable);
        looseLinked_ = std::move(linked);
        ownBlocks_ = own;
        looseDone_ = true;
    }
    changed_.notify_all();
    return true;
}

void TWalkJob::GlanceAtSubfolders(TWalkNode *node, TWalkBuffers &buffers)
{
    // folders_ is written once, before this, and only read after.
    const std::vector<std::string> &folders = folders_;
    const int runFd = node->Fd.load(std::memory_order_relaxed);
    constexpr std::size_t kBatch = 256;
    std::vector<std::pair<std::size_t, TWalkAnswer>> answered;
    std::vector<TWalkNode *> tops;
    const char *name = buffers.FolderNames.data(); // folders[i]'s, in step with i
    try {
        for (std::size_t start = 0; start < folders.size() && buffers.Watch.StillIn(node); start += kBatch) {
            const std::size_t end = std::min(folders.size(), start + kBatch);
            answered.clear();
            tops.clear();
            for (std::size_t i = start; i < end; ++i) {
                buffers.Watch.Tick();
                TWalkAnswer answer;
                if (listing_ != TListing::Everything || runFd < 0 ||
                    AnswerSubfolder(runFd, node->Device, name, folders[i], answer)) {
                    answered.emplace_back(i, std::move(answer));
                } else {
                    tops.push_back(NewTop(WithDelimiter(folders[i]), i, node));
                    tops.back()->ParentDevice = node->Device;
                }
                name += std::strlen(name) + 1;
            }
            {
                std::lock_guard lock(mutex_);
                for (auto &[i, answer] : answered)
                    if (!results_[i].Done)
                        results_[i] = {std::move(answer), true, false};
                for (TWalkNode *top : tops)
                    results_[top->Index].Handed = true;
            }
            changed_.notify_all();
            pool_->Push(tops.data(), tops.size());
            tops.clear();
        }
    } catch (...) {
        // The subfolders not handed in cannot be walked: each answers as a
        // folder that could not be read.
        {
            std::lock_guard lock(mutex_);
            for (TWalkNode *top : tops)
                results_[top->Index].Handed = false; // never pushed
            for (TResult &result : results_)
                if (!result.Done && !result.Handed) {
                    result.Answer.Unreadable.Count = 1;
                    result.Done = true;
                }
        }
        for (TWalkNode *top : tops)
            delete top;
        changed_.notify_all();
        throw;
    }
}

void TWalkJob::ListRunFolder(TWalkNode *node, TWalkBuffers &buffers)
{
    // However this ends, the caller hears that the listing and the loose
    // files are done: a failure marks the folder, it never leaves the
    // caller waiting.
    bool published = false, loosePublished = false;
    try {
        const std::string &folder = node->Path;
        std::vector<std::string> folders;
        TFolderReader reader(buffers.Read.get(), TWalkBuffers::ReadSize);
        struct stat st{};
        buffers.FolderNames.clear();
        buffers.FileNames.clear();
        bool countFiles = false;
        if (!folder.empty() && StatAnyLength(folder.c_str(), st, true) && S_ISDIR(st.st_mode)) {
            countFiles = listing_ != TListing::FoldersOnly && !shared_.Pseudo->IsPseudo(folder.c_str(), st.st_dev);
            const std::string prefix = WithDelimiter(folder);
            // The run's folder is the one the user chose: a link to it is
            // followed; nothing below it is.
            if (reader.Open(prefix.c_str(), true)) {
                ReadListing(reader, node, buffers, countFiles, false);
                reader.Stat(st);
                node->Device = st.st_dev;
                node->Inode = st.st_ino;
                node->Fd.store(reader.Release(), std::memory_order_release);
            } else if (IsReadFailure(reader.Error())) {
                AddUnreadable(node, reader.Error());
            }
            ForEachName(buffers.FolderNames, [&](const char *name) { folders.push_back(prefix + name); });
        }

        // The names go in first: a subfolder that does not answer holds up
        // none of the others. Those the cache or a glance can answer are
        // answered at once, so a descent into counted folders waits for
        // nothing; the rest go to the workers.
        published = Publish(std::move(folders));
        if (!published)
            return; // given up
        GlanceAtSubfolders(node, buffers);

        std::int64_t count = 0;
        const Size loose = StatFiles(node->Fd.load(std::memory_order_relaxed), buffers, node, count, false);
        TUnreadable unreadable;
        TSharedLinkedFiles linked;
        {
            std::lock_guard lock(extraMutex_);
            if (node->Extra) {
                unreadable = node->Extra->Unreadable;
                if (!node->Extra->Linked.empty())
                    linked = std::make_shared<const TLinkedFiles>(std::move(node->Extra->Linked));
            }
        }
        PublishLoose(loose, count, std::move(unreadable), std::move(linked),
                     countFolderBlocks_ && countFiles ? Allocated(st) : 0);
        loosePublished = true;
    } catch (...) {
        const int error = FaultError();
        AddFault(node, error);
        if (!published)
            Publish({});
        if (!loosePublished) {
            TUnreadable unreadable;
            unreadable.Count = 1;
            PublishLoose(0, 0, std::move(unreadable), {}, 0);
        }
        changed_.notify_all();
    }
}

void TWalkJob::MergeExtra(TWalkNode *child, TWalkNode *parent)
{
    std::lock_guard lock(extraMutex_);
    if (!child->Extra)
        return;
    if (!parent->Extra)
        parent->Extra = std::make_unique<TWalkExtra>();
    parent->Extra->Unreadable.Add(child->Extra->Unreadable);
    // A file with names in two subfolders is in both their totals but
    // counts once in the parent's.
    Size counted = 0;
    for (const auto &[inode, size] : child->Extra->Linked)
        if (!parent->Extra->Linked.try_emplace(inode, size).second)
            counted += size;
    parent->Total.fetch_sub(counted, std::memory_order_relaxed);
}

void TWalkJob::Finish(TWalkNode *node) noexcept
{
    while (node->Pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (node->Orphaned.load(std::memory_order_relaxed)) {
            EndOrphan(node); // its share above was settled when it was given up
            return;
        }
        TWalkNode *parent = node->Parent;
        TWalkJob &job = *node->Job;
        const Size total = node->Total.load(std::memory_order_relaxed);
        const int faults = node->Faults.load(std::memory_order_relaxed);
        const bool incomplete = node->Incomplete.load(std::memory_order_relaxed);
        TUnreadable unreadable;
        TSharedLinkedFiles linked;
        bool copied = true;
        try {
            std::lock_guard lock(job.extraMutex_);
            if (node->Extra) {
                unreadable = node->Extra->Unreadable;
                if (!node->Extra->Linked.empty() && (!parent || !node->Path.empty()))
                    linked = std::make_shared<const TLinkedFiles>(node->Extra->Linked);
            }
        } catch (...) {
            copied = false; // out of memory: the marks are counted, not named
        }
        unreadable.Count += faults + (copied ? 0 : 1);
        if (!parent) {
            TWalkAnswer answer;
            answer.Total = total;
            answer.Unreadable = std::move(unreadable);
            answer.Complete = !incomplete;
            answer.Linked = std::move(linked);
            job.FolderDone(node->Index, std::move(answer));
            Free(node); // may free the job
            return;
        }
        if (incomplete) {
            parent->Incomplete.store(true, std::memory_order_relaxed);
        } else if (!node->Path.empty() && copied) {
            for (const std::shared_ptr<TWalkSink> &sink : job.shared_.Sinks) {
                try {
                    sink->FolderCounted(node->Path, total, unreadable);
                } catch (...) {
                    // The sink's own loss (out of memory): the count goes on.
                }
            }
            if (job.shared_.KeepTotals) {
                try {
                    // A folder kept for one given up below keeps its key,
                    // which that worker may still read.
                    job.Record(node->Held.load(std::memory_order_relaxed) ? std::string(node->Path)
                                                                          : std::move(node->Path),
                               total, std::move(unreadable), std::move(linked));
                } catch (...) {
                    // Not recorded: the next walk counts it again.
                }
            }
        }
        parent->Faults.fetch_add(faults + (copied ? 0 : 1), std::memory_order_relaxed);
        try {
            job.MergeExtra(node, parent);
        } catch (...) {
            // Out of memory: the parent's count is no longer exact.
            parent->Faults.fetch_add(1, std::memory_order_relaxed);
        }
        parent->Total.fetch_add(total, std::memory_order_relaxed);
        Free(node);
        node = parent;
    }
}

void TWalkJob::Free(TWalkNode *node) noexcept
{
    if (!node->Held.load(std::memory_order_relaxed)) {
        delete node;
        return;
    }
    // A worker given up below may still come back and reach it. The job
    // outlives it: it holds itself while such a worker is out.
    TWalkJob &job = *node->Job;
    const std::shared_ptr<TWalkJob> owner = std::move(node->Owner);
    std::lock_guard lock(job.orphansMutex_);
    try {
        job.held_.push_back(node);
    } catch (...) {
        // No memory to keep it: kept all the same, lost.
    }
}

void TWalkJob::EndOrphan(TWalkNode *node) noexcept
{
    TWalkJob &job = *node->Job;
    std::shared_ptr<TWalkJob> owner = std::move(node->Owner), last;
    const bool held = node->Held.load(std::memory_order_relaxed);
    {
        std::lock_guard lock(job.orphansMutex_);
        if (held) {
            try {
                job.held_.push_back(node);
            } catch (...) {
            }
        }
        if (--job.orphans_ == 0)
            last = std::move(job.self_);
    }
    if (!held)
        delete node;
    // owner and last go here, and with them perhaps the job.
}

void TWalkJob::GiveUp(TWalkNode *node) noexcept
{
    if (node->Kind == TWalkNode::TKind::Listing)
        node->Job->GiveUpListing(node);
    else
        node->Job->GiveUpFolder(node);
}

void TWalkJob::AddNotResponding(TUnreadable &unreadable, const std::string &path) noexcept
{
    try {
        unreadable.Add(path, kNotResponding);
        std::lock_guard lock(extraMutex_);
        if (errors_.size() < MaxErrors)
            errors_.emplace_back(path, kNotResponding);
        ++errorCount_;
    } catch (...) {
        // No memory for the name: counted all the same.
        ++unreadable.NotResponding;
        std::lock_guard lock(extraMutex_);
        ++errorCount_;
    }
}

void TWalkJob::GiveUpFolder(TWalkNode *node) noexcept
{
    // Its worker is stuck in it, so it and every folder above it are still
    // there: each waits for it.
    std::string path;
    try {
        path = ShownPath(node);
    } catch (...) {
    }
    node->Orphaned.store(true, std::memory_order_relaxed);
    for (TWalkNode *above = node->Parent; above; above = above->Parent)
        above->Held.store(true, std::memory_order_relaxed);
    {
        std::lock_guard lock(orphansMutex_);
        if (orphans_++ == 0)
            self_ = shared_from_this();
    }
    if (!node->Parent) {
        TWalkAnswer answer;
        answer.NotResponding = true;
        AddNotResponding(answer.Unreadable, path);
        try {
            FolderDone(node->Index, std::move(answer));
        } catch (...) {
        }
        return;
    }
    // Its parent goes on as if it had been counted with nothing in it.
    TWalkNode *parent = node->Parent;
    TUnreadable mark;
    AddNotResponding(mark, path);
    try {
        std::lock_guard lock(extraMutex_);
        if (!parent->Extra)
            parent->Extra = std::make_unique<TWalkExtra>();
        parent->Extra->Unreadable.Add(mark);
    } catch (...) {
        parent->Faults.fetch_add(1, std::memory_order_relaxed);
    }
    Finish(parent);
}

void TWalkJob::GiveUpListing(TWalkNode *node) noexcept
{
    // The worker still has the job; what it hands in later is dropped.
    TUnreadable mark;
    AddNotResponding(mark, WithoutDelimiter(node->Path));
    {
        std::lock_guard lock(mutex_);
        if (!listed_)
            listed_ = true; // no subfolders known
        for (std::size_t i = 0; i < results_.size(); ++i) {
            TResult &result = results_[i];
            if (result.Done || result.Handed)
                continue;
            result.Answer = {};
            result.Answer.NotResponding = true;
            try {
                result.Answer.Unreadable.Add(folders_[i], kNotResponding);
            } catch (...) {
                ++result.Answer.Unreadable.Count;
                ++result.Answer.Unreadable.NotResponding;
            }
            result.Done = true;
        }
        if (!looseDone_) {
            looseUnreadable_ = std::move(mark);
            looseDone_ = true;
        }
    }
    changed_.notify_all();
}

void TWalkJob::FolderDone(std::size_t index, TWalkAnswer answer)
{
    {
        std::lock_guard lock(mutex_);
        // A folder given up keeps the answer it got then.
        if (results_[index].Done)
            return;
        results_[index].Answer = std::move(answer);
        results_[index].Done = true;
    }
    changed_.notify_all();
}

void TWalkJob::Record(std::string &&path, Size total, TUnreadable unreadable, TSharedLinkedFiles linked)
{
    std::lock_guard lock(recordsMutex_);
    if (!recordsTaken_)
        records_.push_back({std::move(path), total, std::move(unreadable), std::move(linked)});
}

std::vector<TWalkRecord> TWalkJob::TakeRecords(bool last)
{
    std::vector<TWalkRecord> taken;
    std::lock_guard lock(recordsMutex_);
    recordsTaken_ = recordsTaken_ || last;
    taken.swap(records_);
    return taken;
}

bool TWalkJob::WaitListed(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return listed_; });
}

bool TWalkJob::WaitLoose(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return looseDone_; });
}

bool TWalkJob::WaitFolder(std::size_t i, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return results_[i].Done; });
}

bool TWalkJob::FolderReady(std::size_t i) const
{
    std::lock_guard lock(mutex_);
    return results_[i].Done;
}

Size TWalkJob::LooseTotal() const
{
    std::lock_guard lock(mutex_);
    return looseTotal_;
}

std::int64_t TWalkJob::LooseCount() const
{
    std::lock_guard lock(mutex_);
    return looseCount_;
}

TUnreadable TWalkJob::LooseUnreadable() const
{
    std::lock_guard lock(mutex_);
    return looseUnreadable_;
}

TSharedLinkedFiles TWalkJob::LooseLinked() const
{
    std::lock_guard lock(mutex_);
    return looseLinked_;
}

Size TWalkJob::OwnBlocks() const
{
    std::lock_guard lock(mutex_);
    return ownBlocks_;
}

TWalkAnswer TWalkJob::FolderAnswer(std::size_t i) const
{
    std::lock_guard lock(mutex_);
    return results_[i].Answer;
}

std::vector<std::pair<std::string, int>> TWalkJob::Errors(std::int64_t &count) const
{
    std::lock_guard lock(extraMutex_);
    count = errorCount_;
    return errors_;
}

std::vector<std::string> TWalkJob::Changed() const
{
    std::lock_guard lock(extraMutex_);
    return changedFolders_;
}
