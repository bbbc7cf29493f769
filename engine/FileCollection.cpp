#include "FileCollection.h"

#include <limits>
#include <sys/stat.h>

namespace {

// One worker's file types of the folder it is statting: a few extensions
// looked up by a short scan, reused from folder to folder so that a known
// extension costs no allocation.
struct TTypeScratch {
    struct TEntry {
        std::string Spelling;
        std::int64_t Count = 0;
        Size Bytes = 0;
    };
    // A folder of more extensions than this hands in a part early.
    static constexpr std::size_t MaxEntries = 64;
    std::vector<TEntry> Entries;
    std::size_t Used = 0;
};
thread_local TTypeScratch t_types;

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

TFileCollection::TFolder::TFolder(TFileCollection &collection, std::string_view relative) noexcept
    : collection_(collection), relative_(relative)
{
    t_types.Used = 0;
}

TFileCollection::TFolder::~TFolder()
{
    HandIn();
}

void TFileCollection::TFolder::HandIn() noexcept
{
    TTypeScratch &scratch = t_types;
    if (files_ == 0 && scratch.Used == 0)
        return; // a folder without matching files costs no lock
    try {
        std::lock_guard lock(collection_.mutex_);
        collection_.files_ += files_;
        collection_.bytes_ += bytes_;
        for (std::size_t i = 0; i < scratch.Used; ++i)
            collection_.types_.Add(scratch.Entries[i].Spelling, scratch.Entries[i].Count, scratch.Entries[i].Bytes);
    } catch (...) {
        // Out of memory for a new row: the table is short of these files.
        collection_.MarkIncomplete();
    }
    files_ = 0;
    bytes_ = 0;
    scratch.Used = 0;
}

void TFileCollection::TFolder::Add(std::string_view name, const struct stat &st)
{
    Size bytes;
    if (collection_.measure_ == TMeasure::FileSize) {
        bytes = static_cast<Size>(st.st_size);
    } else {
        // Another name of a file already counted anywhere in the walk.
        if (st.st_nlink > 1 && !collection_.FirstLink(st))
            return;
        bytes = static_cast<Size>(st.st_blocks) * 512;
    }
    ++files_;
    bytes_ += bytes;
    if (collection_.request_.Types) {
        TTypeScratch &scratch = t_types;
        const std::string_view extension = ExtensionOf(name);
        std::size_t i = 0;
        while (i < scratch.Used && scratch.Entries[i].Spelling != extension)
            ++i;
        if (i == scratch.Used) {
            if (scratch.Used == TTypeScratch::MaxEntries) {
                HandIn();
                i = 0;
            }
            if (i == scratch.Entries.size())
                scratch.Entries.emplace_back();
            scratch.Entries[i].Spelling.assign(extension);
            scratch.Entries[i].Count = 0;
            scratch.Entries[i].Bytes = 0;
            scratch.Used = i + 1;
        }
        ++scratch.Entries[i].Count;
        scratch.Entries[i].Bytes += bytes;
    }
    if (bytes >= collection_.least_.load(std::memory_order_relaxed))
        collection_.Offer(relative_, name, bytes, static_cast<std::int64_t>(st.st_mtim.tv_sec));
}
