// What each entry of a folder counts for: a file's size under the measure
// (a file of several links once), and a folder a walk on one file system
// leaves out.
#include "WalkJob.h"

#include "MountRoot.h"
#include "WalkJobPrivate.h"

#include <optional>
#include <type_traits>
#include <vector>

using namespace WalkJobPrivate;

namespace {

// The path of a folder past the length kept, with a "/" after it, for the
// sinks that take its files; valid until this worker asks again. Made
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

// Tells the sinks that take files of one folder's files: FilesOf as it
// begins, FilesDone however it ends.
class TFilesTold {
public:
    TFilesTold(const std::vector<TWalkSink *> &sinks, std::string_view path) : sinks_(sinks)
    {
        try {
            for (TWalkSink *sink : sinks_) {
                sink->FilesOf(path);
                ++begun_;
            }
        } catch (...) {
            End();
            throw;
        }
    }
    ~TFilesTold() { End(); }
    TFilesTold(const TFilesTold &) = delete;
    TFilesTold &operator=(const TFilesTold &) = delete;

    void File(std::string_view name, const struct stat &st) const
    {
        for (TWalkSink *sink : sinks_)
            sink->File(name, st);
    }

private:
    void End() noexcept
    {
        for (std::size_t i = 0; i < begun_; ++i)
            sinks_[i]->FilesDone();
        begun_ = 0;
    }
    const std::vector<TWalkSink *> &sinks_;
    std::size_t begun_ = 0;
};

struct TNoFilesTold {};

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
    const auto stat = [&](auto seam, auto entries, auto files) {
        return StatEachFile<decltype(seam)::value, decltype(entries)::value, decltype(files)::value>(
            fd, buffers, node, count, stoppable);
    };
    const auto withSeam = [&](auto entries, auto files) {
        return shared_.BeforeEntry ? stat(std::true_type{}, entries, files) : stat(std::false_type{}, entries, files);
    };
    const auto withFiles = [&](auto entries) {
        return fileSinks_.empty() ? withSeam(entries, std::false_type{}) : withSeam(entries, std::true_type{});
    };
    return entries_ ? withFiles(std::true_type{}) : withFiles(std::false_type{});
}

template <bool Seam, bool Entries, bool Files>
Size TWalkJob::StatEachFile(int fd, TWalkBuffers &buffers, TWalkNode *node, std::int64_t &count, bool stoppable)
{
    Size total = 0, reported = 0;
    std::int64_t countReported = 0;
    int failure = 0;
    count = 0;
    std::conditional_t<Files, std::optional<TFilesTold>, TNoFilesTold> told;
    if constexpr (Files) {
        std::string_view path = node->Path;
        if (path.empty())
            path = LongPathOf(this, node, [&] { return ShownPath(node); });
        told.emplace(fileSinks_, path);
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
                if constexpr (Files)
                    told->File(name, st);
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
