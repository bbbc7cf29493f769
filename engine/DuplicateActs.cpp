/*
 * Trashes the extra copies of a file or replaces them by links or clones, after proving again that
 * each still equals the kept one. ActOnCopies holds the kept copy open for the whole run, and
 * takes every other copy through the refusal checks, a hold of its own, a byte comparison and a
 * last identity check before the act. Links and clones are both built under a temporary name that
 * Swap renames into place. The outcomes then feed RestoreCopies for an undo and CopiesActedOn for
 * the cache.
 */
#include "DuplicateActs.h"

#include "FolderScanner.h"
#include "PathHold.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

// The name may have been taken by something else since the search: O_NOFOLLOW refuses a symbolic
// link, O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOCTTY keeps a terminal from
// becoming the controlling one.
constexpr int kCopyFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// The time is put into nanoseconds as the search stored it: 5 s and 20 ns become 5'000'000'020.
// The link count is left out, so a kept copy still passes after hard links to it were made.
bool SameAsSeen(const struct stat &st, const TContentFile &file)
{
    return S_ISREG(st.st_mode) && st.st_dev == file.Device && st.st_ino == file.Inode &&
           static_cast<Size>(st.st_size) == file.Bytes &&
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec == file.ModifiedNs;
}

// A copy held open: the folder it is in and the file, each reached below
// the folder searched without following a link.
struct THeld {
    // -1 means not opened, so Hold can return halfway and the destructor closes just what it got.
    // Copying is deleted because two holders would close the same descriptors.
    int Folder = -1;
    int File = -1;
    std::string Name;
    THeld() = default;
    THeld(const THeld &) = delete;
    THeld &operator=(const THeld &) = delete;
    ~THeld()
    {
        if (File >= 0)
            ::close(File);
        if (Folder >= 0)
            ::close(Folder);
    }
};

// Empty when the file is held and is still the one the search saw.
std::string Hold(int root, const TContentFile &file, THeld &held)
{
    // "a/b.txt" gives the folder "a" and the name "b.txt"; a path without a slash gives an empty
    // folder, the root itself.
    const std::size_t slash = file.Path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.Path.substr(0, slash);
    held.Name = slash == std::string::npos ? file.Path : file.Path.substr(slash + 1);
    held.Folder = OpenFolderBeneath(root, folder);
    if (held.Folder < 0)
        return std::string("Its folder can no longer be reached: ") + std::strerror(errno) + ".";
    held.File = ::openat(held.Folder, held.Name.c_str(), kCopyFlags);
    if (held.File < 0)
        return errno == ENOENT ? "It is gone." : std::string("It cannot be opened: ") + std::strerror(errno) + ".";
    struct stat st;
    // The open descriptor is checked, not the name, so the file judged here is the very one whose
    // bytes are compared later.
    if (::fstat(held.File, &st) != 0 || !SameAsSeen(st, file))
        return "It changed since the search.";
    return {};
}

// Whether the name in the folder still names the file the search saw.
bool StillThere(const THeld &held, const TContentFile &file)
{
    struct stat st;
    // Both are needed: the name may now belong to another file, and the open file may have been
    // written to in place.
    return ::fstatat(held.Folder, held.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameAsSeen(st, file) &&
           ::fstat(held.File, &st) == 0 && SameAsSeen(st, file);
}

std::string NewName()
{
    // One generator a thread needs no lock. The name is 9 characters and 16 hex digits, well
    // within the 40 bytes. A clash is harmless, since linkat and O_EXCL both fail on a name that
    // exists.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".dirspan-%016llx", static_cast<unsigned long long>(random()));
    return name;
}

// The new name is the kept copy, and the copy is still the one compared:
// then the new name takes the copy's place in one step.
std::string Swap(THeld &copy, const TContentFile &copyFile, const std::string &temporary, const TContentFile &kept,
                 bool sameInode)
{
    struct stat st;
    // linkat went by the kept copy's name, so a hard link must prove to be the kept inode. A clone
    // has an inode of its own, and only its type and size can be checked.
    const bool made = ::fstatat(copy.Folder, temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(st.st_mode) && static_cast<Size>(st.st_size) == kept.Bytes &&
                      (!sameInode || (st.st_dev == kept.Device && st.st_ino == kept.Inode));
    std::string why;
    if (!made)
        why = "The kept copy changed while it was linked.";
    else if (!StillThere(copy, copyFile))
        why = "It changed since it was compared.";
    else if (::renameat(copy.Folder, temporary.c_str(), copy.Folder, copy.Name.c_str()) != 0)
        why = std::string("It could not be replaced: ") + std::strerror(errno) + ".";
    else
        return {};
    ::unlinkat(copy.Folder, temporary.c_str(), 0);
    return why;
}

std::string ReplaceWithLink(const THeld &keep, THeld &copy, const TContentFile &kept, const TContentFile &copyFile)
{
    if (kept.Device != copyFile.Device)
        return "It is on another file system than the kept copy: a hard link cannot reach it.";
    // The temporary name lies in the copy's own folder, so the later rename stays within one file
    // system and replaces the copy atomically.
    const std::string temporary = NewName();
    if (::linkat(keep.Folder, keep.Name.c_str(), copy.Folder, temporary.c_str(), 0) != 0)
        return std::string("No hard link could be made: ") + std::strerror(errno) + ".";
    return Swap(copy, copyFile, temporary, kept, true);
}

std::string ReplaceWithClone(const THeld &keep, THeld &copy, const TContentFile &kept, const TContentFile &copyFile)
{
    struct stat was;
    if (::fstat(copy.File, &was) != 0)
        return std::string("It cannot be looked at: ") + std::strerror(errno) + ".";
    const std::string temporary = NewName();
    // Mode 0600 keeps others from reading the clone until it has the copy's owner and permissions.
    const int clone = ::openat(copy.Folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (clone < 0)
        return std::string("No clone could be made beside it: ") + std::strerror(errno) + ".";
    std::string why;
    // The clone takes the copy's owner, permissions and times: only its
    // blocks are new.
    const timespec times[2] = {was.st_atim, was.st_mtim};
    // The order matters: cloning changes the modification time, so the times are set last, and a
    // change of owner can clear the setuid and setgid bits, so the mode is set after it.
    if (::ioctl(clone, FICLONE, keep.File) != 0)
        why = errno == EOPNOTSUPP || errno == EINVAL || errno == EXDEV
                  ? "Its file system cannot clone this file."
                  : std::string("No clone could be made: ") + std::strerror(errno) + ".";
    else if (::fchown(clone, was.st_uid, was.st_gid) != 0)
        why = "The clone could not take the copy's owner.";
    else if (::fchmod(clone, was.st_mode & 07777) != 0 || ::futimens(clone, times) != 0)
        why = "The clone could not take the copy's permissions and times.";
    ::close(clone);
    if (!why.empty()) {
        ::unlinkat(copy.Folder, temporary.c_str(), 0);
        return why;
    }
    return Swap(copy, copyFile, temporary, kept, false);
}

// A copy in a folder the system's packages own is left: what they hold is
// theirs to change.
bool InPackageFolder(const std::string &path, const TActPlaces &places)
{
    // This comes first so that /usr/local stays open to actions even when a package folder above
    // it, such as /usr, is listed.
    if (HoldsPathBelow("/usr/local", path))
        return false;
    for (const std::string &folder : places.PackageFolders)
        if (HoldsPathBelow(folder, path))
            return true;
    return false;
}

} // namespace

bool CanClone(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    // Judged by type alone, so true is no promise: an XFS made without reflink support still
    // refuses, and ReplaceWithClone reports that.
    return fs.f_type == BTRFS_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC;
}

std::vector<TCopyOutcome> ActOnCopies(const std::string &folder, const TDuplicateGroup &group, std::size_t keep,
                                      TCopyAct act, const TActPlaces &places, TCopyActProgress &progress,
                                      const std::atomic<bool> &cancel)
{
    std::vector<TCopyOutcome> outcomes;
    if (keep >= group.Copies.size())
        return outcomes;
    // Every copy has an outcome, not done, before anything is touched. With keep at 1 of three
    // copies, outcomes 0 and 1 stand for copies 0 and 2, the order in which `at` steps through
    // them below.
    for (std::size_t i = 0; i < group.Copies.size(); ++i)
        if (i != keep)
            outcomes.push_back({JoinPath(folder, group.Copies[i].Path), false, {}, {}});
    // Three copies of 1000 bytes add 2000, one full comparison for each copy but the kept one.
    // Copies turned away earlier add nothing to Compared, but still count as settled.
    progress.ToCompare.fetch_add(static_cast<std::uint64_t>(group.Bytes) * outcomes.size());
    const TContentFile &kept = group.Copies[keep];
    const int root = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    THeld keeper;
    // A failure here does not return: the loop still runs, so that each copy's outcome carries the
    // reason.
    std::string keptWhy = root < 0 ? std::string("The folder searched can no longer be opened.") : Hold(root, kept, keeper);
    if (!keptWhy.empty())
        keptWhy = "The copy to keep, " + JoinPath(folder, kept.Path) + ", cannot be trusted: " + keptWhy +
                  " Nothing was done.";
    std::vector<std::byte> bufferA(1 << 20), bufferB(1 << 20);
    std::size_t at = 0;
    for (std::size_t i = 0; i < group.Copies.size(); ++i) {
        if (i == keep)
            continue;
        TCopyOutcome &outcome = outcomes[at++];
        const TContentFile &copyFile = group.Copies[i];
        // The destructor counts the copy as settled on every way out of the round, each `continue`
        // included.
        struct TSettled {
            TCopyActProgress &Progress;
            ~TSettled() { Progress.Settled.fetch_add(1); }
        } settled{progress};
        if (cancel.load()) {
            outcome.Message = "Cancelled before it was reached.";
            continue;
        }
        // Asked again for every copy, because the comparisons and acts before it take time in
        // which the kept file may change.
        if (!keptWhy.empty() || !StillThere(keeper, kept)) {
            outcome.Message = keptWhy.empty() ? "The copy to keep changed. Nothing was done." : keptWhy;
            continue;
        }
        TFolderIdentity identity{outcome.Path, copyFile.Device, copyFile.Inode, false};
        // Judged where it really is: the folder searched may be reached
        // through a link.
        const std::string canonical = CanonicalFolderPath(identity);
        if (canonical.empty() || InPackageFolder(canonical, places)) {
            outcome.Message = canonical.empty() ? "Its folder can no longer be found."
                                                : "It is in a folder of the system, whose packages own its files.";
            continue;
        }
        if (std::string why = WhyNotActOn(identity, places); !why.empty()) {
            outcome.Message = why;
            continue;
        }
        THeld copy;
        if (std::string why = Hold(root, copyFile, copy); !why.empty()) {
            outcome.Message = why;
            continue;
        }
        // Byte for byte, now: the hash said they were equal when read.
        const bool same = SameBytes(keeper.File, copy.File, bufferA, bufferB);
        progress.Compared.fetch_add(static_cast<std::uint64_t>(group.Bytes));
        // Comparing large files takes a while, so equal bytes count only if both files are still
        // as the search saw them afterwards.
        if (!same || !StillThere(copy, copyFile) || !StillThere(keeper, kept)) {
            outcome.Message = "It is no longer a copy of the kept file.";
            continue;
        }
        switch (act) {
        case TCopyAct::Trash: {
            const TTrashOutcome trashed = MoveToTrash(identity, places);
            outcome.Done = trashed.Done;
            outcome.Message = trashed.Message;
            // The place in the trash is kept for RestoreCopies; links and clones leave it unset.
            outcome.Trashed = trashed.Folder;
            break;
        }
        case TCopyAct::HardLink:
            outcome.Message = ReplaceWithLink(keeper, copy, kept, copyFile);
            outcome.Done = outcome.Message.empty();
            break;
        case TCopyAct::Clone:
            outcome.Message = ReplaceWithClone(keeper, copy, kept, copyFile);
            outcome.Done = outcome.Message.empty();
            break;
        }
    }
    if (root >= 0)
        ::close(root);
    return outcomes;
}

std::vector<TCopyOutcome> RestoreCopies(const std::vector<TCopyOutcome> &trashed)
{
    std::vector<TCopyOutcome> restored;
    for (const TCopyOutcome &copy : trashed) {
        // Copies that were linked, cloned or left alone have no trash name and are skipped, so the
        // result can be shorter than the input.
        if (!copy.Done || copy.Trashed.Name.empty())
            continue;
        const TTrashOutcome back = RestoreFromTrash(copy.Trashed);
        // The trash place is passed on so that ChangedPaths also names the trash folders the copy
        // has just left.
        restored.push_back({copy.Path, back.Done, back.Message, copy.Trashed});
    }
    return restored;
}

std::vector<std::string> ChangedPaths(const std::vector<TCopyOutcome> &outcomes)
{
    std::vector<std::string> paths;
    for (const TCopyOutcome &copy : outcomes) {
        if (!copy.Done)
            continue;
        paths.push_back(copy.Path);
        if (!copy.Trashed.Name.empty()) {
            paths.push_back(copy.Trashed.FilesPath());
            paths.push_back(copy.Trashed.InfoPath());
        }
    }
    return paths;
}

// Takes the outcomes of ActOnCopies and of RestoreCopies alike, since both list the paths that
// changed in the same form.
void CopiesActedOn(TFolderScanner &scanner, const std::vector<TCopyOutcome> &outcomes)
{
    for (const std::string &path : ChangedPaths(outcomes))
        scanner.ForgetFoldersHolding(path);
}
