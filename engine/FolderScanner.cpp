#include "FolderScanner.h"

#include "RoutineTrail.h"
#include "WalkPool.h"
#include "WalkThreads.h"
#include "Wildcard.h"

#include <algorithm>
#include <mutex>
#include <sys/stat.h>

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
// After a cancel, how long the caller waits for the workers to hand in what
// they counted before it goes on without it.
constexpr std::chrono::milliseconds kStopGrace{20};

bool IsDotOrDotDot(std::string_view name)
{
    return name == "." || name == "..";
}

void AppendDelimiter(std::string &path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
}

} // namespace

TFolderScanner::TFolderScanner() = default;

TFolderScanner::~TFolderScanner()
{
    for (const std::weak_ptr<TWalkJob> &weak : jobs_)
        if (const std::shared_ptr<TWalkJob> job = weak.lock())
            job->Stop();
    pool_.reset();
}

std::vector<std::string> TFolderScanner::GetFolders(const std::string &path)
{
    Trail::Set("GetFolders");
    std::vector<std::string> result;
    if (!FolderExists(path))
        return result;
    std::string prefix = path;
    AppendDelimiter(prefix);
    std::unique_ptr<char[]> buffer(new char[kReadBufferSize]);
    TFolderReader reader(buffer.get(), kReadBufferSize);
    reader.Open(prefix.c_str(), true);
    TListedEntry entry;
    while (reader.Next(entry))
        if (entry.IsFolder && !IsDotOrDotDot(entry.Name))
            result.push_back(prefix + std::string(entry.Name));
    return result;
}

Size TFolderScanner::GetTotalFileSize(const std::string &path, const std::string &filter, std::int64_t &count)
{
    Trail::Set("GetTotalFileSize");
    Size total = 0;
    count = 0;
    struct stat st;
    if (path.empty() || !StatAnyLength(path.c_str(), st, true) || !S_ISDIR(st.st_mode))
        return 0;
    if (pseudo_.IsPseudo(path.c_str(), st.st_dev))
        return 0;
    std::string prefix = path;
    AppendDelimiter(prefix);
    std::unique_ptr<char[]> buffer(new char[kReadBufferSize]);
    TFolderReader reader(buffer.get(), kReadBufferSize);
    reader.Open(prefix.c_str(), true);
    TListedEntry entry;
    while (reader.Next(entry)) {
        if (!entry.IsFolder && FileMatchesFilter(entry.Name, filter)) {
            total += reader.SizeOf(entry.Name);
            ++count;
        }
    }
    return total;
}

std::shared_ptr<TWalkJob> TFolderScanner::NewJob(const std::string &folder, const std::string &filter, bool useCache,
                                                 TMeasure measure)
{
    std::erase_if(jobs_, [](const std::weak_ptr<TWalkJob> &job) { return job.expired(); });
    unsigned threads = std::max(1u, Threads ? Threads : DefaultWalkThreads(folder));
    if (MaxThreads)
        threads = std::min(threads, MaxThreads);
    // Jobs still under way (a cancelled one, or an outer walk waiting while
    // this one runs) keep the pool they were given.
    if (!pool_ || (pool_->Threads() != threads && jobs_.empty()))
        pool_ = std::make_unique<TWalkPool>(threads);
    TWalkShared shared;
    shared.Cache = &FolderCache;
    shared.CacheLock = &cacheLock_;
    shared.Pseudo = &pseudo_;
    shared.CancelRequested = &CancelRequested;
    shared.FoldersListed = &foldersListed_;
    shared.BeforeListing = &BeforeListing;
    auto job = std::make_shared<TWalkJob>(shared, *pool_, filter, useCache, measure);
    jobs_.push_back(job);
    return job;
}

void TFolderScanner::Record(TWalkJob &job, bool last)
{
    // While the walk goes on, the totals wait for a moment when no worker
    // is looking up: the caller must not wait on the workers.
    std::unique_lock lock(cacheLock_, std::defer_lock);
    if (last)
        lock.lock();
    else if (!lock.try_lock())
        return;
    std::vector<TWalkRecord> records = job.TakeRecords(last);
    for (TWalkRecord &record : records) {
        const auto found = FolderCache.find(std::string_view(record.Path));
        if (found != FolderCache.end())
            found->second.SetFilterSize(job.Filter(), record.Total, job.Measure(), std::move(record.Unreadable));
        else
            FolderCache.emplace(std::move(record.Path),
                                TDirspan(job.Filter(), record.Total, job.Measure(), std::move(record.Unreadable)));
    }
}

Size TFolderScanner::GetDirspan(const std::string &path, bool useCache, const std::string &filter, TMeasure measure)
{
    Trail::Set("GetDirspan");
    const std::shared_ptr<TWalkJob> job = NewJob(path, filter, useCache, measure);
    job->StartFolders({path});
    bool done = false;
    while (!(done = job->WaitFolder(0, WaitSlice))) {
        Record(*job, false);
        if (ProcessMessages)
            ProcessMessages();
        if (CancelRequested) {
            job->Stop();
            done = job->WaitFolder(0, kStopGrace);
            break;
        }
    }
    Record(*job, true);
    return done ? job->FolderTotal(0) : 0;
}

TFolderWalk TFolderScanner::StartFolderWalk(const std::string &path, bool useCache, const std::string &filter,
                                            TMeasure measure)
{
    Trail::Set("GetDirspan");
    std::shared_ptr<TWalkJob> job = NewJob(path, filter, useCache, measure);
    job->StartListing(path);
    return TFolderWalk(*this, std::move(job));
}

void TFolderScanner::AddToFolderCache(const std::string &path, std::string_view filter, Size size)
{
    Trail::Set("AddToFolderCache");
    std::unique_lock lock(cacheLock_);
    const auto found = FolderCache.find(std::string_view(path));
    if (found != FolderCache.end())
        found->second.SetFilterSize(filter, size);
    else
        FolderCache.emplace(path, TDirspan(filter, size));
}

void TFolderScanner::ClearFolderCache(std::string_view filter, TMeasure measure)
{
    Trail::Set("ClearFolderCache");
    std::unique_lock lock(cacheLock_);
    for (auto &[path, record] : FolderCache)
        record.RemoveSizeInfo(filter, measure);
}

void TFolderScanner::ClearFolderCache()
{
    Trail::Set("ClearFolderCache");
    std::unique_lock lock(cacheLock_);
    FolderCache.clear();
}

TFolderWalk::TFolderWalk(TFolderScanner &scanner, std::shared_ptr<TWalkJob> job)
    : scanner_(&scanner), job_(std::move(job))
{
}

TFolderWalk::~TFolderWalk()
{
    if (job_)
        Finish();
}

void TFolderWalk::Finish()
{
    job_->Stop();
    scanner_->Record(*job_, true);
}
