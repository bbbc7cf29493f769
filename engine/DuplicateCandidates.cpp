#include "DuplicateCandidates.h"

#include <new>
#include <sys/stat.h>
#include <utility>

namespace {

// What a worker has gathered of its folder under way, handed in once per
// folder so that the lock is taken once a folder, not once a file.
struct TGathering {
    const TDuplicateCandidates *Owner = nullptr;
    std::string Folder; // relative to the folder searched, "" or ending in "/"
    std::vector<TContentFile> Files;
    bool Lost = false; // a file could not be kept
};

thread_local std::vector<TGathering> t_gathering;

TGathering *GatheringOf(const TDuplicateCandidates *owner)
{
    for (TGathering &gathering : t_gathering)
        if (gathering.Owner == owner)
            return &gathering;
    return nullptr;
}

std::string WithDelimiter(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

TDuplicateCandidates::TDuplicateCandidates(std::string folder) : base_(WithDelimiter(std::move(folder))) {}

std::string_view TDuplicateCandidates::Relative(std::string_view path) const noexcept
{
    if (path.size() >= base_.size() && path.substr(0, base_.size()) == base_)
        return path.substr(base_.size());
    // The folder searched itself, as given: without its "/".
    if (path.size() + 1 == base_.size() && base_.starts_with(path))
        return {};
    return path;
}

void TDuplicateCandidates::FilesOf(std::string_view path)
{
    TGathering *gathering = GatheringOf(this);
    if (!gathering) {
        gathering = &t_gathering.emplace_back();
        gathering->Owner = this;
    }
    try {
        gathering->Folder.assign(Relative(path));
    } catch (const std::bad_alloc &) {
        gathering->Lost = true;
    }
}

void TDuplicateCandidates::File(std::string_view name, const struct stat &st)
{
    if (!S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    TGathering *gathering = GatheringOf(this);
    if (!gathering || gathering->Lost)
        return;
    try {
        TContentFile file;
        file.Path.reserve(gathering->Folder.size() + name.size());
        file.Path.append(gathering->Folder).append(name);
        file.Bytes = static_cast<Size>(st.st_size);
        file.Device = st.st_dev;
        file.Inode = st.st_ino;
        file.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        file.Links = st.st_nlink;
        gathering->Files.push_back(std::move(file));
    } catch (const std::bad_alloc &) {
        gathering->Lost = true;
    }
}

void TDuplicateCandidates::FilesDone() noexcept
{
    TGathering *gathering = GatheringOf(this);
    if (!gathering)
        return;
    {
        std::lock_guard lock(mutex_);
        try {
            if (files_.empty())
                files_ = std::move(gathering->Files);
            else
                files_.insert(files_.end(), std::make_move_iterator(gathering->Files.begin()),
                              std::make_move_iterator(gathering->Files.end()));
        } catch (const std::bad_alloc &) {
            gathering->Lost = true;
        }
        if (gathering->Lost)
            complete_ = false;
    }
    // The gathering goes with its folder: a worker holds nothing between
    // folders, nor after the sink is gone.
    std::erase_if(t_gathering, [this](const TGathering &g) { return g.Owner == this; });
}

void TDuplicateCandidates::FolderFromCache(std::string_view path) noexcept
{
    (void)path;
    std::lock_guard lock(mutex_);
    complete_ = false;
}

std::vector<TContentFile> TDuplicateCandidates::Take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(files_, {});
}

bool TDuplicateCandidates::Complete() const
{
    std::lock_guard lock(mutex_);
    return complete_;
}
