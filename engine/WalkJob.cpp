#include "WalkJob.h"

#include "WalkPool.h"
#include "Wildcard.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
// A huge folder's progress shows while its files are still being counted.
constexpr std::int64_t kProgressEvery = 4096;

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

// Opens or looks at a folder below the one asked about without following a
// link put in its place: the key's final "/" would make the system follow
// it, so it is hidden for the call.
template <class F> auto WithoutDelimiter(std::string &key, F call)
{
    const bool strip = key.size() > 1 && key.back() == '/';
    if (strip)
        key.back() = '\0';
    auto result = call(key.c_str());
    if (strip)
        key.back() = '/';
    return result;
}

std::string ShownPath(const std::string &key)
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

Size Allocated(const struct stat &st)
{
    return static_cast<Size>(st.st_blocks) * 512;
}

} // namespace

TWalkBuffers::TWalkBuffers() : Read(new char[kReadBufferSize]) {}

TWalkJob::TWalkJob(const TWalkShared &shared, TWalkPool &pool, std::string filter, bool useCache, TMeasure measure)
    : shared_(shared), pool_(pool), filter_(std::move(filter)), useCache_(useCache), matchAll_(filter_ == "*"),
      measure_(measure),
      countFolderBlocks_(measure == TMeasure::DiskUsage && filter_ == "*")
{
}

bool TWalkJob::Stopping() const noexcept
{
    return stop_.load(std::memory_order_relaxed) || shared_.CancelRequested->load(std::memory_order_relaxed);
}

TWalkNode *TWalkJob::NewTop(std::string path, std::size_t index)
{
    auto *node = new TWalkNode;
    node->Job = this;
    node->Owner = shared_from_this();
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
    for (std::size_t i = 0; i < paths.size(); ++i) {
        TWalkAnswer answer;
        if (AnswerWithoutListing(paths[i], answer))
            FolderDone(i, std::move(answer));
        else
            tops.push_back(NewTop(WithDelimiter(paths[i]), i));
    }
    pool_.Push(tops.data(), tops.size());
}

void TWalkJob::StartListing(const std::string &folder)
{
    TWalkNode *node = NewTop(folder, 0);
    node->Kind = TWalkNode::TKind::Listing;
    pool_.Push(node);
}

bool TWalkJob::LookUp(std::string_view key, TWalkAnswer &answer) const
{
    if (!useCache_)
        return false;
    std::lock_guard lock(*shared_.CacheLock);
    const auto found = shared_.Cache->find(key);
    if (found == shared_.Cache->end())
        return false;
    const TDirspan::TFilterSize *size = found->second.Find(filter_, measure_);
    if (!size)
        return false;
    answer.Total = size->Value;
    answer.Unreadable = size->Unreadable;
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

bool TWalkJob::AnswerFromCache(TWalkNode *node)
{
    TWalkAnswer cached;
    if (!LookUp(node->Path, cached))
        return false;
    node->Total.store(cached.Total, std::memory_order_relaxed);
    if (cached.Unreadable.Count) {
        std::lock_guard lock(extraMutex_);
        node->Extra = std::make_unique<TWalkExtra>();
        node->Extra->Unreadable = std::move(cached.Unreadable);
    }
    return true;
}

void TWalkJob::AddUnreadable(TWalkNode *node, int error)
{
    std::string path = ShownPath(node->Path);
    std::lock_guard lock(extraMutex_);
    if (!node->Extra)
        node->Extra = std::make_unique<TWalkExtra>();
    if (errors_.size() < MaxErrors)
        errors_.emplace_back(path, error);
    ++errorCount_;
    node->Extra->Unreadable.Add(std::move(path), error);
}

void TWalkJob::Process(TWalkNode *node, TWalkBuffers &buffers) noexcept
{
    if (node->Kind == TWalkNode::TKind::Listing) {
        try {
            node->Job->ListRunFolder(node, buffers);
        } catch (...) {
            // Out of memory: the run shows what could be listed.
        }
        delete node; // may free the job
        return;
    }
    // A worker keeps one subfolder of each folder it lists and goes on with
    // it at once: a chain of single folders needs no other thread to wake.
    while (node) {
        TWalkNode *next = nullptr;
        try {
            node->Job->WalkFolder(node, buffers, next);
        } catch (...) {
            // Out of memory: what this folder did not count is not recorded.
            node->Incomplete.store(true, std::memory_order_relaxed);
        }
        Finish(node); // never frees the job while next, below node, is pending
        node = next;
    }
}

void TWalkJob::WalkFolder(TWalkNode *node, TWalkBuffers &buffers, TWalkNode *&next)
{
    const bool top = node->Parent == nullptr;
    if (shared_.BeforeListing && *shared_.BeforeListing)
        (*shared_.BeforeListing)(node->Path);

    TFolderReader reader(buffers.Read.get(), kReadBufferSize);
    struct stat st;
    const bool opened = WithoutDelimiter(node->Path, [&](const char *path) {
        return reader.Open(path, top) && reader.Stat(st);
    });
    const auto skipped = [&] {
        return (top || st.st_dev != node->ParentDevice) && shared_.Pseudo->IsPseudo(node->Path.c_str(), st.st_dev);
    };
    if (!opened) {
        // Gone, not a folder (a link put in its place), or not readable: it
        // counts 0, unless the cache holds a total for a folder still there.
        const int error = reader.Error();
        const bool there = WithoutDelimiter(node->Path, [&](const char *path) {
            return StatAnyLength(path, st, top);
        });
        if (!there || !S_ISDIR(st.st_mode) || skipped())
            return;
        if (!AnswerFromCache(node) && IsReadFailure(error))
            AddUnreadable(node, error);
        return;
    }
    if (skipped() || AnswerFromCache(node))
        return;

    ReadListing(reader, node, buffers, true);
    if (node->Incomplete.load(std::memory_order_relaxed))
        return;
    if (countFolderBlocks_)
        node->Total.fetch_add(Allocated(st), std::memory_order_relaxed);
    // Subfolders first, so the other workers start on them while this one
    // counts the files.
    next = PushChildren(node, buffers, st.st_dev);
    std::int64_t count = 0;
    node->Total.fetch_add(StatFiles(reader, buffers, node, count), std::memory_order_relaxed);
}

void TWalkJob::ReadListing(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles)
{
    shared_.FoldersListed->fetch_add(1, std::memory_order_relaxed);
    buffers.FolderNames.clear();
    buffers.FileNames.clear();
    TListedEntry entry;
    while (reader.Next(entry)) {
        if (Stopping()) {
            node->Incomplete.store(true, std::memory_order_relaxed);
            return;
        }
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

TWalkNode *TWalkJob::PushChildren(TWalkNode *parent, TWalkBuffers &buffers, dev_t device)
{
    buffers.Children.clear();
    try {
        ForEachName(buffers.FolderNames, [&](const char *name) {
            auto *child = new TWalkNode;
            buffers.Children.push_back(child);
            child->Job = this;
            child->Parent = parent;
            child->ParentDevice = device;
            const std::size_t nameLength = std::strlen(name);
            child->Path.reserve(parent->Path.size() + nameLength + 1);
            child->Path.append(parent->Path).append(name, nameLength).push_back('/');
        });
    } catch (...) {
        for (TWalkNode *child : buffers.Children)
            delete child;
        buffers.Children.clear();
        throw;
    }
    if (buffers.Children.empty())
        return nullptr;
    parent->Pending.fetch_add(static_cast<int>(buffers.Children.size()), std::memory_order_relaxed);
    // The first is kept by this worker, so one worker alone still walks in
    // listing order.
    pool_.Push(buffers.Children.data() + 1, buffers.Children.size() - 1);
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

Size TWalkJob::StatFiles(TFolderReader &reader, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count)
{
    Size total = 0, reported = 0;
    std::int64_t countReported = 0;
    int failure = 0;
    count = 0;
    ForEachName(buffers.FileNames, [&](const char *name) {
        if (node->Incomplete.load(std::memory_order_relaxed))
            return;
        if (Stopping()) {
            node->Incomplete.store(true, std::memory_order_relaxed);
            return;
        }
        struct stat st;
        if (reader.StatEntry(name, st))
            total += FileSize(node, st);
        else if (IsReadFailure(errno))
            failure = errno;
        ++count;
        if (count - countReported == kProgressEvery) {
            filesMatched_.fetch_add(count - countReported, std::memory_order_relaxed);
            bytesCounted_.fetch_add(total - reported, std::memory_order_relaxed);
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

void TWalkJob::ListRunFolder(TWalkNode *node, TWalkBuffers &buffers)
{
    const std::string &folder = node->Path;
    std::vector<std::string> folders;
    std::vector<TWalkNode *> tops;
    TFolderReader reader(buffers.Read.get(), kReadBufferSize);
    struct stat st;
    buffers.FolderNames.clear();
    buffers.FileNames.clear();
    if (!folder.empty() && StatAnyLength(folder.c_str(), st, true) && S_ISDIR(st.st_mode)) {
        const bool countFiles = !shared_.Pseudo->IsPseudo(folder.c_str(), st.st_dev);
        const std::string prefix = WithDelimiter(folder);
        if (reader.Open(prefix.c_str(), true))
            ReadListing(reader, node, buffers, countFiles);
        else if (IsReadFailure(reader.Error()))
            AddUnreadable(node, reader.Error());
        ForEachName(buffers.FolderNames, [&](const char *name) { folders.push_back(prefix + name); });
    }

    // Subfolders the cache or a glance can answer are answered at once, so
    // a descent into counted folders waits for nothing.
    std::vector<TResult> results(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (AnswerWithoutListing(folders[i], results[i].Answer))
            results[i].Done = true;
        else
            tops.push_back(NewTop(WithDelimiter(folders[i]), i));
    }
    {
        std::lock_guard lock(mutex_);
        folders_ = std::move(folders);
        results_ = std::move(results);
        listed_ = true;
    }
    changed_.notify_all();
    pool_.Push(tops.data(), tops.size());

    std::int64_t count = 0;
    const Size loose = StatFiles(reader, buffers, node, count);
    TUnreadable unreadable;
    {
        std::lock_guard lock(extraMutex_);
        if (node->Extra)
            unreadable = node->Extra->Unreadable;
    }
    {
        std::lock_guard lock(mutex_);
        looseTotal_ = loose;
        looseCount_ = count;
        looseUnreadable_ = std::move(unreadable);
        looseDone_ = true;
    }
    changed_.notify_all();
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
        TWalkNode *parent = node->Parent;
        TWalkJob &job = *node->Job;
        const Size total = node->Total.load(std::memory_order_relaxed);
        TUnreadable unreadable;
        if (node->Extra) {
            std::lock_guard lock(job.extraMutex_);
            unreadable = node->Extra->Unreadable;
        }
        if (!parent) {
            job.FolderDone(node->Index, {total, std::move(unreadable), false});
            delete node; // may free the job
            return;
        }
        if (node->Incomplete.load(std::memory_order_relaxed))
            parent->Incomplete.store(true, std::memory_order_relaxed);
        else
            job.Record(std::move(node->Path), total, std::move(unreadable));
        try {
            job.MergeExtra(node, parent);
        } catch (...) {
            // Out of memory: the parent's count is no longer exact.
            parent->Incomplete.store(true, std::memory_order_relaxed);
        }
        parent->Total.fetch_add(total, std::memory_order_relaxed);
        delete node;
        node = parent;
    }
}

void TWalkJob::FolderDone(std::size_t index, TWalkAnswer answer)
{
    {
        std::lock_guard lock(mutex_);
        results_[index] = {std::move(answer), true};
    }
    changed_.notify_all();
}

void TWalkJob::Record(std::string &&path, Size total, TUnreadable unreadable)
{
    std::lock_guard lock(recordsMutex_);
    if (!recordsTaken_)
        records_.push_back({std::move(path), total, std::move(unreadable)});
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
