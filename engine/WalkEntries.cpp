// What each entry of a folder counts for: a file's size under the measure
// (a file of several links once), and a folder a walk on one file system
// leaves out.
#include "WalkJob.h"

#include "MountRoot.h"
#include "WalkJobPrivate.h"

#include <optional>

using namespace WalkJobPrivate;

namespace {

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

bool TWalkJob::Beyond(int at, const char *name, struct stat &st, dev_t parentDevice) const
{
    bool mountRoot = false;
    if (!StatMountAware(at, name, st, mountRoot))
        return false; // met again, and said, when it is opened
    return S_ISDIR(st.st_mode) && (st.st_dev != parentDevice || mountRoot);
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
    if (entries_)
        return shared_.BeforeEntry ? StatEachFile<true, true>(fd, buffers, node, count, stoppable)
                                   : StatEachFile<false, true>(fd, buffers, node, count, stoppable);
    return shared_.BeforeEntry ? StatEachFile<true, false>(fd, buffers, node, count, stoppable)
                               : StatEachFile<false, false>(fd, buffers, node, count, stoppable);
}

template <bool Seam, bool Entries>
Size TWalkJob::StatEachFile(int fd, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count, bool stoppable)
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
        [[maybe_unused]] bool counts = true;
        if constexpr (Entries) {
            counts = *name++ == kCounts;
        }
        if (stoppable && Stopping()) {
            node->Incomplete.store(true, std::memory_order_relaxed);
            return;
        }
        if constexpr (Seam)
            shared_.BeforeEntry();
        struct stat st;
        // A folder swapped in since the listing is not a file of this one.
        const bool stated = StatAtRetry(fd, name, st, AT_SYMLINK_NOFOLLOW) == 0;
        buffers.Watch.Tick();
        if constexpr (Entries) {
            const int error = stated ? 0 : errno;
            if (stated ? !S_ISDIR(st.st_mode) : IsReadFailure(error))
                entries_->Entry(buffers.SinkScratch, name, stated ? &st : nullptr, error);
            if (!counts)
                return;
            errno = error;
        }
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
