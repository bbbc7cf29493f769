#include "FolderScanner.h"

#include "MountRoot.h"

#include "RoutineTrail.h"
#include "WalkPool.h"
#include "WalkThreads.h"

#include <algorithm>
#include <mutex>
#include <sys/resource.h>

namespace {

// After a cancel, how long GetDirspan waits for the workers to hand in
// what they counted: they open no folder after it, so only a file system
// that does not answer keeps them longer.
constexpr std::chrono::milliseconds kStopGrace{500};

// Descriptors a walk may keep open for folders whose subfolders wait: a
// share of what the process may open, the rest left to everything else.
int DescriptorBudget()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 512;
    const long budget = static_cast<long>(limit.rlim_cur) / 2 - 16;
    return static_cast<int>(std::clamp(budget, 0L, 4096L));
}

} // namespace

TFolderScanner::TFolderScanner() = default;

TFolderScanner::~TFolderScanner()
{
    for (const std::weak_ptr<TWalkJob> &weak : jobs_)
        if (const std::shared_ptr<TWalkJob> job = weak.lock())
            job->Stop();
    // Workers stuck in a file system that does not answer must not keep the
    // program from ending: they are left to end on their own.
    if (pool_ && pool_->Busy())
        pool_->Abandon();
    pool_.reset();
}

std::shared_ptr<TWalkJob> TFolderScanner::NewJob(const std::string &folder, const std::string &filter, bool useCache,
                                                 TMeasure measure, std::shared_ptr<TWalkSink> own)
{
    std::erase_if(jobs_, [](const std::weak_ptr<TWalkJob> &job) { return job.expired(); });
    unsigned threads = std::max(1u, Threads ? Threads : DefaultWalkThreads(folder));
    // A walk waiting while this one runs (started from ProcessMessages)
    // shares its workers. Workers still inside a cancelled walk may be stuck
    // in a file system that does not answer: the new walk gets fresh ones
    // and the old are left to end on their own.
    const bool outerWalk = std::any_of(jobs_.begin(), jobs_.end(), [](const std::weak_ptr<TWalkJob> &weak) {
        const std::shared_ptr<TWalkJob> job = weak.lock();
        return job && !job->Stopped();
    });
    if (pool_ && !outerWalk && pool_->Busy()) {
        pool_->Abandon();
        pool_.reset();
    }
    if (!pool_ || ((pool_->Threads() != threads || !pool_->Pacing().SameAs(Pacing)) && !outerWalk))
        pool_ = std::make_shared<TWalkPool>(threads, &TWalkJob::Process, ThreadFactory, Pacing, &TWalkJob::GiveUp);
    TWalkShared shared;
    shared.Cache = &state_->Cache;
    shared.CacheLock = &state_->CacheLock;
    shared.Pseudo = &state_->Pseudo;
    shared.OneFileSystem = OneFileSystem;
    shared.KeepTotals = KeepTotals;
    shared.Sinks = Sinks;
    if (own)
        shared.Sinks.push_back(std::move(own));
    shared.CancelRequested = &state_->Cancel;
    shared.FoldersListed = &state_->FoldersListed;
    shared.KeptDescriptors = &state_->KeptDescriptors;
    shared.DescriptorBudget = DescriptorBudget();
    shared.BeforeListing = BeforeListing;
    shared.KeepAlive = state_;
    auto job = std::make_shared<TWalkJob>(shared, pool_, filter, useCache, measure);
    jobs_.push_back(job);
    return job;
}

void TFolderScanner::Record(TWalkJob &job, bool last)
{
    // While the walk goes on, the totals wait for a moment when no worker
    // is looking up: the caller must not wait on the workers.
    std::unique_lock lock(state_->CacheLock, std::defer_lock);
    if (last)
        lock.lock();
    else if (!lock.try_lock())
        return;
    std::vector<TWalkRecord> records = job.TakeRecords(last);
    for (TWalkRecord &record : records) {
        const auto found = FolderCache.find(std::string_view(record.Path));
        if (found != FolderCache.end())
            found->second.SetFilterSize(job.CacheKey(), record.Total, job.Measure(), std::move(record.Unreadable),
                                        std::move(record.Linked));
        else
            FolderCache.emplace(std::move(record.Path), TDirspan(job.CacheKey(), record.Total, job.Measure(),
                                                                 std::move(record.Unreadable),
                                                                 std::move(record.Linked)));
    }
}

std::vector<std::string> TFolderScanner::GetFolders(const std::string &path)
{
    Trail::Set("GetFolders");
    std::shared_ptr<TWalkJob> job = NewJob(path, "*", false, TMeasure::FileSize);
    job->StartListing(path, TWalkJob::TListing::FoldersOnly);
    TFolderWalk walk(*this, std::move(job));
    while (!walk.WaitListed(WaitSlice))
        walk.GiveUpStalled();
    return walk.Folders();
}

Size TFolderScanner::GetTotalFileSize(const std::string &path, const std::string &filter, std::int64_t &count)
{
    Trail::Set("GetTotalFileSize");
    std::shared_ptr<TWalkJob> job = NewJob(path, filter, false, TMeasure::FileSize);
    job->StartListing(path, TWalkJob::TListing::LooseFiles);
    TFolderWalk walk(*this, std::move(job));
    while (!walk.WaitLoose(WaitSlice))
        walk.GiveUpStalled();
    count = walk.LooseCount();
    return walk.LooseTotal();
}

Size TFolderScanner::GetDirspan(const std::string &path, bool useCache, const std::string &filter, TMeasure measure)
{
    Trail::Set("GetDirspan");
    std::shared_ptr<TWalkJob> job = NewJob(path, filter, useCache, measure);
    job->StartFolders({path});
    TFolderWalk walk(*this, std::move(job));
    while (!walk.WaitFolder(0, WaitSlice)) {
        walk.RecordCompleted();
        walk.GiveUpStalled();
        if (ProcessMessages)
            ProcessMessages();
        if (CancelRequested) {
            walk.Stop();
            const auto giveUp = std::chrono::steady_clock::now() + kStopGrace;
            while (!walk.WaitFolder(0, WaitSlice))
                if (std::chrono::steady_clock::now() >= giveUp)
                    return 0;
            break;
        }
    }
    return walk.FolderTotal(0);
}

TFolderWalk TFolderScanner::StartFolderWalk(const std::string &path, bool useCache, const std::string &filter,
                                            TMeasure measure)
{
    Trail::Set("GetDirspan");
    // The collection is this walk's own sink: the other walks of the
    // scanner, and one started while this one runs, are not its folder's.
    std::shared_ptr<TFileCollection> files;
    if (CollectFiles.Any())
        files = std::make_shared<TFileCollection>(CollectFiles, measure, path);
    std::shared_ptr<TWalkJob> job = NewJob(path, filter, useCache, measure, files);
    job->StartListing(path);
    return TFolderWalk(*this, std::move(job), std::move(files));
}

std::string TFolderScanner::CacheFilter(const std::string &filter) const
{
    return OneFileSystem ? OneFileSystemKey(filter) : filter;
}

void TFolderScanner::AddToFolderCache(const std::string &path, std::string_view filter, Size size)
{
    Trail::Set("AddToFolderCache");
    std::unique_lock lock(state_->CacheLock);
    const auto found = FolderCache.find(std::string_view(path));
    if (found != FolderCache.end())
        found->second.SetFilterSize(filter, size);
    else
        FolderCache.emplace(path, TDirspan(filter, size));
}

void TFolderScanner::ClearFolderCache(std::string_view filter, TMeasure measure)
{
    Trail::Set("ClearFolderCache");
    std::unique_lock lock(state_->CacheLock);
    for (auto &[path, record] : FolderCache)
        record.RemoveSizeInfo(filter, measure);
}

void TFolderScanner::ClearFolderCache()
{
    Trail::Set("ClearFolderCache");
    std::unique_lock lock(state_->CacheLock);
    FolderCache.clear();
}

void TFolderScanner::ForgetFoldersHolding(const std::string &file)
{
    Trail::Set("ClearFolderCache");
    std::unique_lock lock(state_->CacheLock);
    for (std::size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1))
        FolderCache.erase(file.substr(0, slash + 1));
}

TFolderWalk::TFolderWalk(TFolderScanner &scanner, std::shared_ptr<TWalkJob> job,
                         std::shared_ptr<TFileCollection> files)
    : scanner_(&scanner), job_(std::move(job)), files_(std::move(files))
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
