#include "FileCollection.h"

#include <algorithm>
#include <limits>
#include <sys/stat.h>

// What a worker has gathered of the folder it is statting for one
// collection: its counts, and its file types, a few extensions looked up by
// a short scan, reused from folder to folder so that a known extension costs
// no allocation.
struct TFileGathering {
    struct TEntry {
        std::string Spelling;
        std::int64_t Count = 0;
        Size Bytes = 0;
    };
    // A folder of more extensions than this hands in a part early.
    static constexpr std::size_t MaxEntries = 64;

    const TFileCollection *Owner = nullptr; // none: free for the next folder
    std::string_view Relative; // the folder's path relative to the folder walked
    std::int64_t Files = 0;
    Size Bytes = 0;
    std::vector<TEntry> Entries;
    std::size_t Used = 0;
};

namespace {

// One gathering per collection that a worker's folder is told to at once:
// mostly one, so that finding it costs a compare.
thread_local std::vector<TFileGathering> t_gathered;

std::string WithDelimiter(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

TFileCollection::TFileCollection(TFileCollectionRequest request, TMeasure measure, const std::string &folder)
    : request_(request), measure_(measure), base_(WithDelimiter(folder)),
      least_(request.Largest > 0 ? std::numeric_limits<Size>::min() : std::numeric_limits<Size>::max()),
      largest_(request.Largest)
{
}

std::string_view TFileCollection::Relative(std::string_view path) const noexcept
{
    if (path.size() <= base_.size())
        return {};
    if (path.substr(0, base_.size()) == base_)
        return path.substr(base_.size());
    return path;
}

bool TFileCollection::FirstLink(const struct stat &st)
{
    std::lock_guard lock(mutex_);
    return linked_.insert(TInode{st.st_dev, st.st_ino}).second;
}

void TFileCollection::Offer(std::string_view folder, std::string_view name, Size bytes, std::int64_t modified)
{
    std::lock_guard lock(mutex_);
    largest_.Add(bytes, folder, name, modified);
    if (largest_.Full())
        least_.store(largest_.Smallest(), std::memory_order_relaxed);
}

TFileSummary TFileCollection::Summary() const
{
    TFileSummary summary;
    summary.Collected = true;
    summary.Complete = complete_.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    summary.Files = files_;
    summary.Bytes = bytes_;
    summary.Largest = largest_.Sorted();
    summary.Types = types_.Sorted();
    return summary;
}

TFileGathering *TFileCollection::Gathered() const noexcept
{
    for (TFileGathering &gathered : t_gathered)
        if (gathered.Owner == this)
            return &gathered;
    return nullptr;
}

void TFileCollection::FilesOf(std::string_view path)
{
    TFileGathering *gathered = Gathered();
    if (!gathered) {
        const auto free = std::find_if(t_gathered.begin(), t_gathered.end(),
                                       [](const TFileGathering &g) { return g.Owner == nullptr; });
        gathered = free != t_gathered.end() ? &*free : &t_gathered.emplace_back();
    }
    gathered->Owner = this;
    gathered->Relative = Relative(path);
    gathered->Files = 0;
    gathered->Bytes = 0;
    gathered->Used = 0;
}

void TFileCollection::FilesDone() noexcept
{
    if (TFileGathering *gathered = Gathered()) {
        HandIn(*gathered);
        gathered->Owner = nullptr;
    }
}

void TFileCollection::HandIn(TFileGathering &gathered) noexcept
{
    if (gathered.Files == 0 && gathered.Used == 0)
        return; // a folder without matching files costs no lock
    try {
        std::lock_guard lock(mutex_);
        files_ += gathered.Files;
        bytes_ += gathered.Bytes;
        for (std::size_t i = 0; i < gathered.Used; ++i)
            types_.Add(gathered.Entries[i].Spelling, gathered.Entries[i].Count, gathered.Entries[i].Bytes);
    } catch (...) {
        // Out of memory for a new row: the table is short of these files.
        MarkIncomplete();
    }
    gathered.Files = 0;
    gathered.Bytes = 0;
    gathered.Used = 0;
}

void TFileCollection::File(std::string_view name, const struct stat &st)
{
    TFileGathering *found = Gathered();
    if (!found)
        return; // told of no folder: the walk never does so
    TFileGathering &gathered = *found;
    Size bytes;
    if (measure_ == TMeasure::FileSize) {
        bytes = static_cast<Size>(st.st_size);
    } else {
        // Another name of a file already counted anywhere in the walk.
        if (st.st_nlink > 1 && !FirstLink(st))
            return;
        bytes = static_cast<Size>(st.st_blocks) * 512;
    }
    ++gathered.Files;
    gathered.Bytes += bytes;
    if (request_.Types) {
        const std::string_view extension = ExtensionOf(name);
        std::size_t i = 0;
        while (i < gathered.Used && gathered.Entries[i].Spelling != extension)
            ++i;
        if (i == gathered.Used) {
            if (gathered.Used == TFileGathering::MaxEntries) {
                HandIn(gathered);
                i = 0;
            }
            if (i == gathered.Entries.size())
                gathered.Entries.emplace_back();
            gathered.Entries[i].Spelling.assign(extension);
            gathered.Entries[i].Count = 0;
            gathered.Entries[i].Bytes = 0;
            gathered.Used = i + 1;
        }
        ++gathered.Entries[i].Count;
        gathered.Entries[i].Bytes += bytes;
    }
    if (bytes >= least_.load(std::memory_order_relaxed))
        Offer(gathered.Relative, name, bytes, static_cast<std::int64_t>(st.st_mtim.tv_sec));
}
