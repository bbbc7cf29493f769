// A walk job set up, and its caller's side: the folders it is asked about,
// the answers that need no listing (the cache, a glance), and the waits.
#include "WalkJob.h"

#include "MountRoot.h"
#include "WalkJobPrivate.h"
#include "WalkPool.h"

#include <unistd.h>

using namespace WalkJobPrivate;

namespace {

TWalkSink *EntrySinkOf(const TWalkShared &shared)
{
    for (const std::shared_ptr<TWalkSink> &sink : shared.Sinks)
        if (sink && sink->WantsEntries())
            return sink.get();
    return nullptr;
}

std::vector<TWalkSink *> FileSinksOf(const TWalkShared &shared)
{
    std::vector<TWalkSink *> sinks;
    for (const std::shared_ptr<TWalkSink> &sink : shared.Sinks)
        if (sink && sink->WantsFiles())
            sinks.push_back(sink.get());
    return sinks;
}

} // namespace

TWalkJob::TWalkJob(const TWalkShared &shared, std::shared_ptr<TWalkPool> pool, std::string filter, bool useCache,
                   TMeasure measure)
    : shared_(shared), pool_(std::move(pool)), filter_(std::move(filter)),
      cacheKey_(shared.OneFileSystem ? OneFileSystemKey(filter_) : filter_), entries_(EntrySinkOf(shared)),
      fileSinks_(FileSinksOf(shared)),
      // Every entry is to be seen: no total is taken from the cache.
      useCache_(useCache && !entries_),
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
        if (entries_)
            runFolder_->Number = entries_->FolderNumbers(1);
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
    for (TWalkSink *sink : fileSinks_)
        sink->FolderFromCache(key);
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

bool TWalkJob::AnswerSubfolder(int runFd, dev_t runDevice, const char *name, const std::string &path,
                               TWalkAnswer &answer, struct stat &st, bool &found) const
{
    answer = {};
    // A subfolder of the run is looked at as listed: a link in its place
    // is a link, not the folder it points to. The glance asks no file
    // system that may have stopped answering (a hung mount on a subfolder):
    // that is for the worker that opens it, which a watch can give up.
    bool mountRoot = false;
    found = GlanceAt(runFd, name, st, mountRoot);
    if (!found || !S_ISDIR(st.st_mode))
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
