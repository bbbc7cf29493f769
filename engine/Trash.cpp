/*
 * Moves a folder into a freedesktop.org trash by rename alone, and puts it back. MoveToTrash has
 * FindTrash pick the trash and the path to record, reserves a name by creating the info file,
 * renames the folder in, then checks what arrived. RestoreFromTrash goes the other way, from the
 * TTrashedFolder that a successful move fills in. Both work on names inside opened folders and
 * compare device and inode, so that a path which comes to mean something else midway is noticed.
 * Failures come back as a sentence in Message.
 */
#include "Trash.h"

#include "LinkFreeOpen.h"
#include "OwnedFd.h"
#include "Utf8.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MountPoints.h"
#include "PathHold.h"

namespace {

constexpr const char *kInfoSuffix = ".trashinfo";
// The length of kInfoSuffix without its terminating zero; CandidateName subtracts it, so the two
// must change together.
constexpr std::size_t kInfoSuffixLength = 10;

std::string Reason(int error)
{
    return std::strerror(error);
}

// mkdir -p for the folders missing at the end of the path, each made 0700:
// a trash is the user's alone.
bool MakeFolders(const std::string &path, int &error)
{
    struct stat st;
    // lstat looks at the entry itself, so a link here gives ENOTDIR even when it leads to a
    // folder.
    if (::lstat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || ((error = ENOTDIR), false);
    const std::size_t slash = path.rfind('/');
    // Parents are made first, as mkdir makes one level only. The recursion stops at the deepest
    // level that exists: for /a/b/c with only /a there, it makes /a/b and then /a/b/c.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), error))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    return true;
}

// A folder of the user's own that is not a link, made when missing.
bool OwnFolder(const std::string &path, uid_t uid, std::string &why)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "Cannot make the trash folder " + path + ": " + Reason(errno) + ".";
        return false;
    }
    struct stat st;
    // lstat and not stat, so a link fails even when it leads to a folder of the user's. The owner
    // is compared because another user may have made the name first.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
        why = "The trash folder " + path + " is not a folder of yours, so it is not used.";
        return false;
    }
    return true;
}

// The device the path is on, or would be on once made: that of the nearest
// folder of it that exists.
bool DeviceOf(std::string path, dev_t &device)
{
    struct stat st;
    while (!path.empty()) {
        if (::stat(path.c_str(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        // One level up: /a/b becomes /a, /a becomes /, and / becomes the empty string, which ends
        // the loop. A relative path ends above, at the name with no slash left.
        path = slash == 0 ? (path == "/" ? std::string() : std::string("/")) : path.substr(0, slash);
    }
    return false;
}

// rename(2) that never replaces what stands at the target (a folder would
// replace an empty folder there); checked by hand where the file system
// cannot refuse by itself.
int RenameNoReplace(int fromFd, const std::string &from, int toFd, const std::string &to)
{
    if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is what a file system without the flag answers, ENOSYS a kernel without the call.
    // Other errors, EEXIST and EXDEV among them, are final and go to the caller as they are.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st;
    if (::fstatat(toFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from.c_str(), toFd, to.c_str()) == 0 ? 0 : errno;
}

// Looks the name up in the opened folder. A link of that name is compared as itself, and a failed
// lookup counts as a different object.
bool SameInode(int dirFd, const std::string &name, dev_t device, ino_t inode)
{
    struct stat st;
    // Device and inode name one object, folder or file.
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
           st.st_ino == inode;
}

// The name in the trash: the folder's own, cut on a character boundary so
// that the info file's name stays within NAME_MAX, with ".N" after the
// first try.
std::string CandidateName(const std::string &name, int attempt)
{
    const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    // What the name itself may take of NAME_MAX, 255 bytes on Linux: 245 on the first try, 243
    // with ".2". A 300-byte ASCII name on attempt 2 is cut to 243 bytes, and its info file's name
    // is then exactly 255.
    const std::size_t room = NAME_MAX - kInfoSuffixLength - suffix.size();
    std::size_t cut = 0;
    while (cut < name.size()) {
        const std::size_t next = cut + Utf8::CharLength(name, cut);
        if (next > room)
            break;
        cut = next;
    }
    return name.substr(0, cut) + suffix;
}

bool WriteAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string RealPath(const std::string &path)
{
    char *real = ::realpath(path.c_str(), nullptr);
    const std::string resolved = real ? real : "";
    std::free(real);
    return resolved;
}

// The mount point listed inside the folder (its path as named, not
// resolved), or empty.
std::string MountPointInside(const std::string &folder, const std::string &mountInfo)
{
    const std::string real = RealPath(folder);
    if (real.empty())
        return {};
    const std::vector<std::string> below = MountPointsBelow(ReadMountPoints(mountInfo), real);
    return below.empty() ? std::string() : below.front();
}

} // namespace

std::string PercentEncodePath(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                          b == '.' || b == '_' || b == '~' || b == '/';
        if (keep) {
            out += c;
        } else {
            out += '%';
            // High half, then low half: a space (0x20) becomes %20, and the UTF-8 bytes of é, 0xC3
            // and 0xA9, become %C3%A9.
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::string TrashInfoText(std::string_view recordedPath, std::time_t deleted)
{
    std::tm local{};
    ::localtime_r(&deleted, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + PercentEncodePath(recordedPath) + "\nDeletionDate=" + date + "\n";
}

TTrashPlace FindTrash(const TFolderIdentity &folder, const TActPlaces &places)
{
    TTrashPlace place;
    const std::string canonical = CanonicalFolderPath(folder);
    if (canonical.empty()) {
        place.Message = "The folder that holds this folder can no longer be found.";
        return place;
    }
    // For the cases where no trash can take the folder. The two failures that return directly,
    // folder not found and folder already in the trash, leave NoTrash false.
    const auto noTrash = [&](std::string why) {
        place.TrashFolder.clear();
        place.Message = std::move(why);
        place.NoTrash = true;
        return place;
    };

    dev_t homeDevice = 0;
    const std::string homeTrash = places.DataHome.empty() ? std::string() : places.DataHome + "/Trash";
    // A rename cannot cross file systems, so the devices must match. DeviceOf also answers for a
    // trash not made yet, so nothing is created before the match is known.
    if (!homeTrash.empty() && DeviceOf(homeTrash, homeDevice) && homeDevice == folder.Device) {
        int error = 0;
        if (!MakeFolders(homeTrash + "/files", error) || !MakeFolders(homeTrash + "/info", error))
            return noTrash("Cannot make the trash folder " + homeTrash + ": " + Reason(error) + ".");
        // Resolved, so that a link on the way to the trash does not hide that one path lies inside
        // the other.
        char *real = ::realpath(homeTrash.c_str(), nullptr);
        const std::string realTrash = real ? real : homeTrash;
        std::free(real);
        if (HoldsPath(realTrash, canonical)) {
            place.Message = "This folder is in the trash already.";
            return place;
        }
        if (HoldsPathBelow(canonical, realTrash))
            return noTrash("This folder holds the trash itself, so it cannot go in the trash.");
        place.TrashFolder = homeTrash;
        place.RecordedPath = canonical;
        return place;
    }

    // Another file system: the trash at the top of it.
    const std::string topdir = MountPointHolding(ReadMountPoints(places.MountInfo), canonical);
    struct stat top;
    if (::stat(topdir.c_str(), &top) != 0 || top.st_dev != folder.Device)
        return noTrash("No trash on this folder's file system could be found.");
    // Empty for the root, so that base + "/.Trash" gives /.Trash and not //.Trash.
    const std::string base = topdir == "/" ? std::string() : topdir;
    const std::string uid = std::to_string(places.Uid);
    std::string why;
    std::string trash;
    struct stat shared;
    // An administrator's shared .Trash counts only when sticky and no link:
    // otherwise another user could read or swap what goes in it.
    if (::lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        OwnFolder(base + "/.Trash/" + uid, places.Uid, why))
        trash = base + "/.Trash/" + uid;
    else if (OwnFolder(base + "/.Trash-" + uid, places.Uid, why))
        trash = base + "/.Trash-" + uid;
    else
        return noTrash(why);
    if (!OwnFolder(trash + "/files", places.Uid, why) || !OwnFolder(trash + "/info", places.Uid, why))
        return noTrash(why);
    if (HoldsPathBelow(canonical, trash))
        return noTrash("This folder holds the trash itself, so it cannot go in the trash.");
    place.TrashFolder = trash;
    // Relative to the top folder: with base /mnt/usb (8 characters) and canonical /mnt/usb/a/b,
    // substr(9) gives a/b. With the root as top folder base is empty, and /a/b gives a/b as well.
    place.RecordedPath = canonical.substr(base.size() + 1);
    return place;
}

TTrashOutcome MoveToTrash(const TFolderIdentity &folder, const TActPlaces &places)
{
    TTrashOutcome outcome;
    // An empty answer means no objection. Each answer is stored as it is tested, so the first
    // objection is returned and Message is empty when both pass.
    if ((outcome.Message = ChangedSince(folder)).size() || (outcome.Message = WhyNotActOn(folder, places)).size())
        return outcome;
    const TTrashPlace place = FindTrash(folder, places);
    if (place.TrashFolder.empty()) {
        outcome.Message = place.Message;
        outcome.NoTrash = place.NoTrash;
        return outcome;
    }
    // From here on these folders are used through descriptors, which keep naming the same
    // directories when a path is renamed. O_NOFOLLOW refuses a link in place of files or info.
    const TOwnedFd files(::open((place.TrashFolder + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const TOwnedFd info(::open((place.TrashFolder + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const TOwnedFd parent(::open(folder.ParentPath().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!files || !info) {
        outcome.Message = "Cannot open the trash " + place.TrashFolder + ": " + Reason(errno) + ".";
        return outcome;
    }
    const std::string name = folder.Name();
    // The folder above, as Undo will reach it: with no link on the way.
    const std::string realParent = RealPath(folder.ParentPath());
    // Checked through the descriptor the rename will use, so it tests the very name about to be
    // moved. ChangedSince is asked again for a more exact reason.
    if (!parent || !SameInode(parent.Fd, name, folder.Device, folder.Inode)) {
        outcome.Message = ChangedSince(folder);
        if (outcome.Message.empty())
            outcome.Message = "This folder moved while it was being looked at. Nothing was done.";
        return outcome;
    }

    // The .trashinfo first, created only if no other has its name: the
    // name is then the folder's in the trash.
    std::string chosen;
    // Tries name, name.2, name.3 and so on until one is free in both info and files. chosen is set
    // only after the info file is written.
    for (int attempt = 1; attempt <= 10000 && chosen.empty(); ++attempt) {
        const std::string candidate = CandidateName(name, attempt);
        const std::string infoName = candidate + kInfoSuffix;
        // O_EXCL makes test and creation one step, so two programs trashing folders of the same
        // name cannot both get this one.
        const int fd = ::openat(info.Fd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            outcome.Message = "Cannot write in the trash " + place.TrashFolder + ": " + Reason(errno) + ".";
            return outcome;
        }
        struct stat st;
        if (::fstatat(files.Fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // A file in the trash without its info: leave it, take another name.
            ::close(fd);
            ::unlinkat(info.Fd, infoName.c_str(), 0);
            continue;
        }
        // fsync comes before the rename, so that the record's text has been written out by the
        // time the folder depends on it.
        const bool written = WriteAll(fd, TrashInfoText(place.RecordedPath, places.Now())) && ::fsync(fd) == 0;
        // Saved at once, since close and unlinkat may change errno before the message is built.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlinkat(info.Fd, infoName.c_str(), 0);
            outcome.Message = "Cannot write in the trash " + place.TrashFolder + ": " + Reason(writeError) + ".";
            return outcome;
        }
        chosen = candidate;
    }
    if (chosen.empty()) {
        outcome.Message = "The trash holds too many folders of this name.";
        return outcome;
    }
    const std::string infoName = chosen + kInfoSuffix;

    // On failure the info file is removed again, for it would describe a folder that is not in the
    // trash.
    const int error = RenameNoReplace(parent.Fd, name, files.Fd, chosen);
    if (error != 0) {
        ::unlinkat(info.Fd, infoName.c_str(), 0);
        // rename gives EXDEV between two mounts even when they show the same file system, as with
        // a bind mount, so matching devices in FindTrash do not rule it out.
        if (error == EXDEV) {
            outcome.NoTrash = true;
            outcome.Message = "The trash " + place.TrashFolder +
                              " is on another file system than this folder, and moving it there would mean "
                              "copying it. Nothing was moved.";
        } else {
            outcome.Message = "Cannot move this folder to the trash: " + Reason(error) + ".";
        }
        return outcome;
    }
    // What arrived must be the folder captured; a folder swapped in at the
    // last moment goes back where it came from.
    if (!SameInode(files.Fd, chosen, folder.Device, folder.Inode)) {
        RenameNoReplace(files.Fd, chosen, parent.Fd, name);
        ::unlinkat(info.Fd, infoName.c_str(), 0);
        outcome.Message = "This folder was replaced while it was being moved; it was put back. Nothing was done.";
        return outcome;
    }
    // A mount made inside it since it was looked at went with it: it goes
    // back, for a trash once emptied would empty the mount too.
    if (const std::string held = MountPointInside(place.TrashFolder + "/files/" + chosen, places.MountInfo);
        !held.empty()) {
        RenameNoReplace(files.Fd, chosen, parent.Fd, name);
        ::unlinkat(info.Fd, infoName.c_str(), 0);
        outcome.Message = "This folder holds a mount point, " + held +
                          ", made just now; it was put back. Nothing was done.";
        return outcome;
    }
    outcome.Done = true;
    outcome.Folder.OriginalPath = folder.Path;
    outcome.Folder.TrashFolder = place.TrashFolder;
    outcome.Folder.Name = chosen;
    outcome.Folder.Device = folder.Device;
    outcome.Folder.Inode = folder.Inode;
    struct stat parentStat;
    // When this fails, ParentFolder stays empty and ParentInode 0, which RestoreFromTrash takes as
    // not recorded: it then goes by OriginalPath and skips the parent check.
    if (::fstat(parent.Fd, &parentStat) == 0) {
        outcome.Folder.ParentFolder = realParent;
        outcome.Folder.ParentDevice = parentStat.st_dev;
        outcome.Folder.ParentInode = parentStat.st_ino;
    }
    return outcome;
}

TTrashOutcome RestoreFromTrash(const TTrashedFolder &trashed)
{
    TTrashOutcome outcome;
    outcome.Folder = trashed;
    TFolderIdentity original;
    original.Path = trashed.OriginalPath;
    const TOwnedFd files(::open((trashed.TrashFolder + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files || !SameInode(files.Fd, trashed.Name, trashed.Device, trashed.Inode)) {
        outcome.Message = "The folder is no longer in the trash.";
        return outcome;
    }
    // The folder it came from, reached without following a link: one put
    // on the way since would lead it somewhere else.
    const std::string parentPath = trashed.ParentFolder.empty() ? original.ParentPath() : trashed.ParentFolder;
    const TOwnedFd parent(OpenFolderWithoutLinks(parentPath));
    if (!parent) {
        // errno is still that of OpenFolderWithoutLinks, so no call may come between it and these
        // tests.
        if (errno == ENOENT)
            outcome.Message = "The folder it came from no longer exists; it stays in the trash.";
        else if (errno == ELOOP || errno == ENOTDIR)
            outcome.Message = "A link, or something that is not a folder, now stands on the way to the folder it "
                              "came from, " + parentPath + "; it stays in the trash.";
        else
            outcome.Message = "Cannot open the folder it came from, " + parentPath + ": " + Reason(errno) +
                              "; it stays in the trash.";
        return outcome;
    }
    struct stat st;
    // Inode 0 stands for a parent that was not recorded. The opened descriptor is compared, not
    // the path, so the folder checked is the one the rename goes into.
    if (trashed.ParentInode != 0 &&
        (::fstat(parent.Fd, &st) != 0 || st.st_dev != trashed.ParentDevice || st.st_ino != trashed.ParentInode)) {
        outcome.Message = "The folder it came from, " + parentPath +
                          ", is no longer the one it was: it was replaced since. It stays in the trash.";
        return outcome;
    }
    // Looked at first for a plain answer; RenameNoReplace tests again, since something may appear
    // between the two.
    if (::fstatat(parent.Fd, original.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        outcome.Message = "Something else now stands where the folder was; it stays in the trash.";
        return outcome;
    }
    const int error = RenameNoReplace(files.Fd, trashed.Name, parent.Fd, original.Name());
    if (error != 0) {
        outcome.Message = error == EEXIST || error == ENOTEMPTY
                              ? "Something else now stands where the folder was; it stays in the trash."
                              : "Cannot put the folder back: " + Reason(error) + ".";
        return outcome;
    }
    ::unlink(trashed.InfoPath().c_str());
    outcome.Done = true;
    return outcome;
}
