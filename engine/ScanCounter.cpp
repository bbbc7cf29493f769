#include "ScanCounter.h"

#include "Wildcard.h"

#include <cerrno>

namespace {

// As many as a walk keeps for a front end to list.
constexpr std::size_t kMaxErrors = 10000;

} // namespace

TScanCounter::TScanCounter(std::string folder, std::string filter, TMeasure measure)
    : folder_(std::move(folder)), filter_(std::move(filter)), measure_(measure), matchAll_(filter_ == "*"),
      countFolderBlocks_(measure == TMeasure::DiskUsage && filter_ == "*")
{
    count_.Path = folder_;
    count_.Measure = measure;
    count_.Loose.Kind = TRowKind::LooseFiles;
    count_.Loose.Path = folder_;
}

void TScanCounter::AddUnreadable(TFrame &frame)
{
    const int error = frame.Error ? frame.Error : EACCES;
    if (count_.Errors.size() < kMaxErrors)
        count_.Errors.emplace_back(path_, error);
    ++count_.ErrorCount;
    frame.Unreadable.Add(path_, error);
}

void TScanCounter::BeginFolder(const TScanEntry &folder)
{
    TFrame frame;
    if (frames_.empty()) {
        path_ = folder_;
        frame.ReadError = folder.ReadError;
        frame.Error = folder.ReadErrno;
        frame.Skipped = folder.Excluded == TScanExcluded::KernelFs;
        // The walk looks at the run's folder even when it cannot list it.
        runBlocks_ = countFolderBlocks_ && !frame.Skipped ? folder.DSize : 0;
        frames_.push_back(std::move(frame));
        return;
    }
    TFrame &parent = frames_.back();
    parent.HadEntries = true;
    frame.PathLength = path_.size();
    if (path_.empty() || path_.back() != '/')
        path_ += '/';
    path_.append(folder.Name);
    const bool top = frames_.size() == 1;
    frame.Skipped = parent.Skipped || folder.Excluded == TScanExcluded::KernelFs;
    if (top) {
        TFolderRow row;
        row.Kind = folder.Excluded == TScanExcluded::OtherFs                  ? TRowKind::OtherFileSystem
                   : frame.Skipped                                             ? TRowKind::PseudoFileSystem
                   : folder.ReadError && folder.ReadErrno == kNotResponding ? TRowKind::NotResponding
                                                                               : TRowKind::Subfolder;
        row.Path = path_;
        count_.Rows.push_back(std::move(row));
    }
    frame.ReadError = folder.ReadError;
    frame.Error = folder.ReadErrno;
    frame.OwnBlocks = countFolderBlocks_ ? folder.DSize : 0;
    frames_.push_back(std::move(frame));
}

void TScanCounter::File(const TScanEntry &file)
{
    TFrame &frame = frames_.back();
    frame.HadEntries = true;
    if (frame.Skipped || !(matchAll_ || FileMatchesFilter(file.Name, filter_)))
        return;
    if (frames_.size() == 1)
        ++count_.Loose.Files;
    if (file.ReadError) {
        frame.FileFailure = true;
        if (!frame.ReadError)
            frame.Error = file.ReadErrno;
        return;
    }
    if (measure_ == TMeasure::FileSize) {
        frame.Total += file.ASize;
    } else if (!file.HardLinked) {
        frame.Total += file.DSize;
    } else if (frame.Linked.try_emplace(TInode{static_cast<dev_t>(file.Device), static_cast<ino_t>(file.Inode)}, file.DSize).second) {
        // Another name of a file already counted in this folder adds nothing.
        frame.Total += file.DSize;
    }
}

void TScanCounter::EndFolder()
{
    TFrame frame = std::move(frames_.back());
    frames_.pop_back();
    if (!frame.Skipped) {
        if (frame.ReadError || frame.FileFailure)
            AddUnreadable(frame);
        // A folder that could not be opened has no blocks of its own in a
        // walk's total: the walk never got to look at it.
        if (!(frame.ReadError && !frame.HadEntries))
            frame.Total += frame.OwnBlocks;
    }
    // A row's multi-link files met in an earlier row, or among the loose
    // files, count once in the run's total.
    const auto meet = [this](const TFrame &row) {
        for (const auto &[inode, size] : row.Linked)
            if (!seen_.try_emplace(inode, size).second)
                countedTwice_ += size;
    };
    if (frames_.empty()) {
        count_.Loose.Total = frame.Total;
        count_.Loose.Unreadable = std::move(frame.Unreadable);
        count_.Loose.Counted = true;
        meet(frame);
        count_.RunningTotal += count_.Loose.Total - countedTwice_ + runBlocks_;
        done_ = true;
        return;
    }
    path_.resize(frame.PathLength);
    if (frames_.size() == 1) {
        // The run's subfolders are counted each on its own, as the bars are.
        TFolderRow &row = count_.Rows.back();
        row.Total = frame.Total;
        row.Unreadable = std::move(frame.Unreadable);
        row.Counted = true; // a walk stopped inside it leaves it out
        count_.RunningTotal += frame.Total;
        meet(frame);
        return;
    }
    TFrame &parent = frames_.back();
    parent.Unreadable.Add(frame.Unreadable);
    // A file with names in two subfolders is in both their totals but
    // counts once in the parent's.
    for (const auto &[inode, size] : frame.Linked)
        if (!parent.Linked.try_emplace(inode, size).second)
            frame.Total -= size;
    parent.Total += frame.Total;
}
