// What a walk hands in: each folder's total added to its parent's, the
// answers and records the caller collects, the marks of what could not be
// read, and the folders given up while their workers were stuck.
#include "WalkJob.h"

#include "WalkJobPrivate.h"

#include <unistd.h>

using namespace WalkJobPrivate;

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
        if (!incomplete && !node->Path.empty() && copied) {
            for (const std::shared_ptr<TWalkSink> &sink : job.shared_.Sinks) {
                try {
                    sink->FolderCounted(node->Path, total, unreadable);
                } catch (...) {
                    // The sink's own loss (out of memory): the count goes on.
                }
            }
        }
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
    TellLeftOut(node, TWalkLeftOut::NotResponding, nullptr, kNotResponding);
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
    TellLeftOut(node, TWalkLeftOut::NotResponding, nullptr, kNotResponding);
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
