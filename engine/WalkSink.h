#pragma once
#include "Dirspan.h"
#include "Size.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

// Why a walk tells a sink of a folder without its entries.
enum class TWalkLeftOut : std::uint8_t {
    OtherFileSystem,  // staying on one file system: not entered
    KernelFileSystem, // on a kernel pseudo file system: not entered
    NotResponding,    // its file system gave no answer in time: given up
    Unreadable,       // could not be opened or looked at
    Changed,          // listed as a folder, now something else (st) or gone (no st)
};

// What a walk tells those that listen to it besides the counter: another
// capability is one more sink on the same walk, never a walk of its own.
// Called on the walk's workers, several at a time, and possibly after the
// caller has stopped waiting (a worker stuck in a file system that does not
// answer comes back late): a sink locks what it shares and ignores what
// arrives once it has been told the run is over.
class TWalkSink {
public:
    virtual ~TWalkSink() = default;

    // A folder whose whole subtree was counted: one of the run's subfolders
    // (as soon as it is done, before the run's own answer), or one below
    // them. path is the run's own spelling, ending in "/"; folders too deep
    // to keep a path for (a chain thousands deep) are not told.
    virtual void FolderCounted(const std::string &path, Size total, const TUnreadable &unreadable)
    {
        (void)path, (void)total, (void)unreadable;
    }

    // The matching files, for a sink that asks: asked once as a walk
    // starts; a walk without such a sink pays nothing for it. Each folder
    // whose files are counted (the run's own included) is told on one
    // worker: FilesOf, then File for each of its files that counts toward
    // the totals (matching the filter, not a folder, looked at), then
    // FilesDone, also when the folder was cut short or failed. path: the
    // folder's path with a "/" after it (the run's folder as given), valid
    // until FilesDone.
    virtual bool WantsFiles() const { return false; }
    virtual void FilesOf(std::string_view path) { (void)path; }
    virtual void File(std::string_view name, const struct stat &st) { (void)name, (void)st; }
    virtual void FilesDone() noexcept {}
    // A folder whose total the cache gave, on any thread: its files are
    // not told. path: as the cache holds it, ending in "/".
    virtual void FolderFromCache(std::string_view path) noexcept { (void)path; }

    // Every entry, for a sink that asks: asked once as a walk starts. Such
    // a walk looks at every file, matching or not (only the matching count
    // toward totals), and asks no cache. Each folder it reaches, the run's
    // own first, has a number the sink gave it (FolderNumbers), and is told
    // once, in one of two ways:
    // - walked: FolderOpened, then Entry for each of its files, then
    //   FolderWalked, all on one worker, with that worker's scratch, which
    //   the sink may fill as it likes from FolderOpened on;
    // - FolderLeftOut, on any thread: not listed, for the reason given.
    // A folder's subfolders are numbered before its files are told.
    virtual bool WantsEntries() const { return false; }
    // count consecutive numbers, the first returned; never 0.
    virtual std::uint64_t FolderNumbers(std::size_t count)
    {
        (void)count;
        return 0;
    }
    // name: in the folder above; the run's folder's is its path as given.
    virtual void FolderOpened(std::string &scratch, std::uint64_t number, std::string_view name,
                              const struct stat &st)
    {
        (void)scratch, (void)number, (void)name, (void)st;
    }
    // st is null when the file could not be looked at (error, an errno).
    virtual void Entry(std::string &scratch, std::string_view name, const struct stat *st, int error)
    {
        (void)scratch, (void)name, (void)st, (void)error;
    }
    // readError: why the listing was cut short, 0 when it was not. The
    // subfolders are numbered firstSubfolder on, in listing order.
    virtual void FolderWalked(std::string &scratch, int readError, std::uint64_t firstSubfolder,
                              std::size_t subfolders)
    {
        (void)scratch, (void)readError, (void)firstSubfolder, (void)subfolders;
    }
    // st: its attributes where they were read, else null; parentDevice is
    // that of the folder it was listed in; error: an errno, or
    // kNotResponding.
    virtual void FolderLeftOut(std::uint64_t number, std::string_view name, const struct stat *st,
                               dev_t parentDevice, TWalkLeftOut why, int error)
    {
        (void)number, (void)name, (void)st, (void)parentDevice, (void)why, (void)error;
    }
};
