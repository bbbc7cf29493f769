// The folder stack: a worker opens a folder, lists it, queues its
// subfolders and counts its files; the run's own folder is listed first
// and its subfolders handed out.
#include "WalkJob.h"

#include "MountRoot.h"
#include "WalkJobPrivate.h"
#include "WalkPool.h"
#include "Wildcard.h"

#include <algorithm>

using namespace WalkJobPrivate;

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
            const int error = FaultError();
            job.AddFault(node, error);
            job.TellLeftOut(node, TWalkLeftOut::Unreadable, nullptr, error);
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
            // Its parent was given up after a sink heard of it whole.
            if (!Stopping())
                TellLeftOut(node, TWalkLeftOut::NotResponding, nullptr, kNotResponding);
            return;
        }
        if (shared_.BeforeListing)
            shared_.BeforeListing(node->Path);
        fd = OpenFolder(node);
        if (fd < 0) {
            // Gone, not a folder any more (a link put in its place), or not
            // readable: it counts 0, unless the cache holds a total for it.
            const int error = errno;
            const int at = node->Above ? node->Above->Fd.load(std::memory_order_acquire) : -1;
            if (IsChange(error)) {
                if (node->Above)
                    AddChanged(node);
                TellNotOpened(node, at, error);
                return;
            }
            // A kernel file system may refuse to be listed: not counted, as
            // when it can be.
            struct stat st;
            if (shared_.OneFileSystem && !top && at >= 0 &&
                Beyond(at, std::string(node->NameInAbove()).c_str(), st, node->ParentDevice)) {
                TellLeftOut(node, TWalkLeftOut::OtherFileSystem, &st, 0);
                return;
            }
            if (at >= 0 && StatAtRetry(at, std::string(node->NameInAbove()).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
                st.st_dev != node->ParentDevice && shared_.Pseudo->IsPseudo(ShownPath(node).c_str(), st.st_dev)) {
                TellLeftOut(node, TWalkLeftOut::KernelFileSystem, &st, 0);
                return;
            }
            if (!AnswerFromCache(node) && IsReadFailure(error))
                AddUnreadable(node, error);
            TellNotOpened(node, at, error);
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
            const int error = errno;
            AddUnreadable(node, error);
            TellLeftOut(node, TWalkLeftOut::Unreadable, nullptr, error);
            return;
        }
        if (st.st_dev != node->ParentDevice || mountRoot) {
            TellLeftOut(node, TWalkLeftOut::OtherFileSystem, &st, 0);
            return; // another file system: not counted, as asked
        }
    } else if (!reader.Stat(st)) {
        const int error = errno;
        AddUnreadable(node, error);
        TellLeftOut(node, TWalkLeftOut::Unreadable, nullptr, error);
        return;
    }
    node->Device = st.st_dev;
    node->Inode = st.st_ino;
    if ((top || st.st_dev != node->ParentDevice) && shared_.Pseudo->IsPseudoFd(fd, st.st_dev)) {
        TellLeftOut(node, TWalkLeftOut::KernelFileSystem, &st, 0);
        return;
    }
    if (AnswerFromCache(node))
        return; // never with a sink that takes entries: the cache is not asked

    if (entries_ && node->Number)
        entries_->FolderOpened(buffers.SinkScratch, node->Number, EntryName(node), st);
    const int listError = ReadListing(reader, node, buffers, true, true);
    if (node->Incomplete.load(std::memory_order_relaxed))
        return;
    if (countFolderBlocks_)
        node->Total.fetch_add(Allocated(st), std::memory_order_relaxed);
    // Subfolders first, so the other workers start on them while this one
    // counts the files.
    std::uint64_t firstNumber = 0;
    std::size_t subfolders = 0;
    next = PushChildren(node, buffers, reader, firstNumber, subfolders);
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
    if (!node->Incomplete.load(std::memory_order_relaxed) && Tell(node))
        entries_->FolderWalked(buffers.SinkScratch, listError, firstNumber, subfolders);
}

int TWalkJob::ReadListing(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles,
                          bool stoppable)
{
    return entries_ ? ReadEntries<true>(reader, node, buffers, countFiles, stoppable)
                    : ReadEntries<false>(reader, node, buffers, countFiles, stoppable);
}

template <bool Entries>
int TWalkJob::ReadEntries(TFolderReader &reader, TWalkNode *node, TWalkBuffers &buffers, bool countFiles,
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
            return 0;
        }
        if (++entries % kProgressEvery == 0)
            progress_.fetch_add(1, std::memory_order_relaxed);
        if (entry.IsFolder) {
            if (!IsDotOrDotDot(entry.Name.data()))
                buffers.FolderNames.append(entry.Name.data(), entry.Name.size() + 1);
        } else if constexpr (Entries) {
            // Every file is seen, each marked with whether it counts.
            if (countFiles) {
                buffers.FileNames.push_back(matchAll_ || FileMatchesFilter(entry.Name, filter_) ? kCounts : kSeen);
                buffers.FileNames.append(entry.Name.data(), entry.Name.size() + 1);
            }
        } else if (countFiles && (matchAll_ || FileMatchesFilter(entry.Name, filter_))) {
            buffers.FileNames.append(entry.Name.data(), entry.Name.size() + 1);
        }
    }
    const int error = reader.Error();
    if (!IsReadFailure(error))
        return 0;
    AddUnreadable(node, error);
    return error;
}

TWalkNode *TWalkJob::PushChildren(TWalkNode *parent, TWalkBuffers &buffers, TFolderReader &reader,
                                   std::uint64_t &firstNumber, std::size_t &numbered)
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
    if (entries_) {
        numbered = buffers.Children.size();
        firstNumber = entries_->FolderNumbers(numbered);
        for (std::size_t i = 0; i < numbered; ++i)
            buffers.Children[i]->Number = firstNumber + i;
    }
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

void TWalkJob::GlanceAtSubfolders(TWalkNode *node, TWalkBuffers &buffers, std::uint64_t firstNumber)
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
                struct stat seen;
                bool found = false;
                if (listing_ != TListing::Everything || runFd < 0 ||
                    AnswerSubfolder(runFd, node->Device, name, folders[i], answer, seen, found)) {
                    answered.emplace_back(i, std::move(answer));
                    if (firstNumber)
                        TellAnswered(firstNumber + i, name, answered.back().second, found ? &seen : nullptr,
                                     node->Device);
                } else {
                    tops.push_back(NewTop(WithDelimiter(folders[i]), i, node));
                    tops.back()->ParentDevice = node->Device;
                    if (firstNumber)
                        tops.back()->Number = firstNumber + i;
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
        std::vector<std::size_t> unread;
        {
            std::lock_guard lock(mutex_);
            for (auto &[i, answer] : answered) // a sink has heard of them
                if (!results_[i].Done)
                    results_[i] = {std::move(answer), true, false};
            for (TWalkNode *top : tops)
                results_[top->Index].Handed = false; // never pushed
            for (std::size_t i = 0; i < results_.size(); ++i) {
                TResult &result = results_[i];
                if (!result.Done && !result.Handed) {
                    result.Answer.Unreadable.Count = 1;
                    result.Done = true;
                    if (firstNumber) {
                        try {
                            unread.push_back(i);
                        } catch (...) {
                        }
                    }
                }
            }
        }
        for (TWalkNode *top : tops)
            delete top;
        changed_.notify_all();
        for (const std::size_t i : unread) {
            const std::string &path = folders[i];
            TellUnread(firstNumber + i, std::string_view(path).substr(path.rfind('/') + 1), node->Device);
        }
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
        int listError = 0;
        if (!folder.empty() && StatAnyLength(folder.c_str(), st, true) && S_ISDIR(st.st_mode)) {
            countFiles = listing_ != TListing::FoldersOnly && !shared_.Pseudo->IsPseudo(folder.c_str(), st.st_dev);
            const std::string prefix = WithDelimiter(folder);
            // The run's folder is the one the user chose: a link to it is
            // followed; nothing below it is.
            if (reader.Open(prefix.c_str(), true)) {
                if (entries_ && node->Number)
                    entries_->FolderOpened(buffers.SinkScratch, node->Number, folder, st);
                listError = ReadListing(reader, node, buffers, countFiles, false);
                reader.Stat(st);
                node->Device = st.st_dev;
                node->Inode = st.st_ino;
                node->Fd.store(reader.Release(), std::memory_order_release);
            } else if (IsReadFailure(reader.Error())) {
                AddUnreadable(node, reader.Error());
                TellLeftOut(node, TWalkLeftOut::Unreadable, &st, reader.Error());
            } else {
                TellLeftOut(node, TWalkLeftOut::Changed, nullptr, reader.Error());
            }
            ForEachName(buffers.FolderNames, [&](const char *name) { folders.push_back(prefix + name); });
        } else {
            TellLeftOut(node, TWalkLeftOut::Changed, nullptr, ENOENT);
        }
        const std::size_t subfolders = folders.size();
        const std::uint64_t firstNumber = entries_ && subfolders ? entries_->FolderNumbers(subfolders) : 0;

        // The names go in first: a subfolder that does not answer holds up
        // none of the others. Those the cache or a glance can answer are
        // answered at once, so a descent into counted folders waits for
        // nothing; the rest go to the workers.
        published = Publish(std::move(folders));
        if (!published)
            return; // given up
        GlanceAtSubfolders(node, buffers, firstNumber);

        std::int64_t count = 0;
        const Size loose = StatFiles(node->Fd.load(std::memory_order_relaxed), buffers, node, count, false);
        if (Tell(node))
            entries_->FolderWalked(buffers.SinkScratch, listError, firstNumber, subfolders);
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
        TellLeftOut(node, TWalkLeftOut::Unreadable, nullptr, error);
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
