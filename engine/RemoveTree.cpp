/*
 * Deletes a folder and what lies below it, depth first, with an explicit stack in place of
 * recursion. RemoveTree asks for refusals, then OpenCaptured opens the folder and compares device
 * and inode with the captured identity. TTreeWalk steps through the listed names: a non-folder
 * goes to a handler that unlinks it, a subfolder is pushed, and a folder run out of names is
 * popped and removed through its parent's descriptor. What a step cannot remove is noted with a
 * reason and the walk carries on; Cancel, or a lost way back up, ends it early.
 */
#include "RemoveTree.h"

#include "OwnedFd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {

// Folders deeper than this have their descriptors closed and opened again
// through ".." on the way back, so no tree is too deep for the descriptors
// a process may hold.
constexpr std::size_t kOpenFolders = 64;

// Device and Inode together tell whether a name still leads to the same folder; a path alone
// cannot. A link has IsFolder false, even one that points to a folder, because StatEntry looks at
// the link itself.
struct TEntryStat {
    bool IsFolder = false;
    bool MountRoot = false;
    dev_t Device = 0;
    ino_t Inode = 0;
};

bool StatEntry(int dirFd, const char *name, TEntryStat &entry)
{
    struct statx sx;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO, &sx) != 0)
        return false;
    entry.IsFolder = S_ISDIR(sx.stx_mode);
    // The mask says whether the attribute is reported at all; where it is not, the bit means
    // nothing and MountRoot stays false.
    entry.MountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    entry.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    entry.Inode = sx.stx_ino;
    return true;
}

// The names in an open folder, "." and ".." left out; false when it cannot
// be listed.
bool ListNames(int fd, std::vector<std::string> &names, int &error)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so the listing runs
    // on a duplicate and fd stays open for the walk.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        error = errno;
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call. Names read before an error stay in names.
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    error = errno;
    ::closedir(dir);
    return error == 0;
}

std::string Join(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A walk below one folder, relative to open descriptors, that never follows
// a link nor leaves the folder's file system. Each folder is handed to
// Leave after everything in it, with its parent's descriptor, so that it can
// be removed there.
class TTreeWalk {
public:
    // File gets whatever is not a folder, links included. The descriptors handed over still belong
    // to the walk or its caller: a handler must not close them.
    struct THandlers {
        std::function<void(int dirFd, const std::string &name, const std::string &path, const TEntryStat &)> File;
        std::function<void(int parentFd, const std::string &name, const std::string &path)> Leave;
        std::function<void(const std::string &path, std::string why)> Skipped;
    };

    TTreeWalk(THandlers handlers, TTreeProgress *progress) : h_(std::move(handlers)), progress_(progress) {}

    // Run leaves the stack empty whenever it returns, so this closes descriptors only when an
    // exception, say from a handler, cut it short.
    ~TTreeWalk()
    {
        for (Frame &frame : stack_)
            if (frame.Fd >= 0)
                ::close(frame.Fd);
    }

    // rootFd: the folder itself, open; taken over. False when Cancel
    // stopped it: the folders it was in are left as they are.
    bool Run(int parentFd, const std::string &rootName, const std::string &rootPath, int rootFd,
             const TEntryStat &root)
    {
        rootDevice_ = root.Device;
        At(rootPath);
        Push(rootFd, root, rootName, rootPath);
        while (!stack_.empty()) {
            // Asked before each name and before each folder is left, so a cancelled walk removes
            // no further folder, even one already emptied.
            if (progress_ && progress_->Cancel.load(std::memory_order_relaxed)) {
                for (Frame &frame : stack_)
                    if (frame.Fd >= 0)
                        ::close(frame.Fd);
                stack_.clear();
                return false;
            }
            Frame &top = stack_.back();
            if (top.Next < top.Names.size()) {
                // Next moves on before Visit: a Push in there may reallocate stack_, after which
                // top must not be touched.
                const std::string name = top.Names[top.Next++];
                Visit(top, name);
                Stepped();
                continue;
            }
            // The finished folder leaves the stack with its descriptor still open, because Reopen
            // may need it to find the parent through "..".
            Frame done = std::move(stack_.back());
            stack_.pop_back();
            // The root has no parent on the stack; it is removed through the caller's parentFd,
            // which Run does not close.
            int holder = parentFd;
            if (!stack_.empty()) {
                Frame &parent = stack_.back();
                if (parent.Fd < 0 && !Reopen(parent, done.Fd)) {
                    ::close(done.Fd);
                    Abandon("The folders were moved while they were being removed; stopped here.");
                    return true;
                }
                holder = parent.Fd;
            }
            ::close(done.Fd);
            At(done.Path);
            // Only the folder emptied here is removed, not one put in its
            // place meanwhile.
            TEntryStat now;
            if (!StatEntry(holder, done.NameInParent.c_str(), now) || !now.IsFolder || now.Device != done.Device ||
                now.Inode != done.Inode)
                h_.Skipped(done.Path, "was moved or replaced while it was being removed");
            else
                h_.Leave(holder, done.NameInParent, done.Path);
            Stepped();
        }
        return true;
    }

private:
    // One folder being emptied. Fd is -1 while the folder is too far up the stack to be kept open;
    // Device and Inode then prove that the one opened again is the same. Names before Next have
    // been dealt with.
    struct Frame {
        int Fd = -1;
        dev_t Device = 0;
        ino_t Inode = 0;
        std::string NameInParent;
        std::string Path;
        std::vector<std::string> Names;
        std::size_t Next = 0;
    };

    void Push(int fd, const TEntryStat &st, const std::string &name, const std::string &path)
    {
        Frame frame{fd, st.Device, st.Inode, name, path, {}, 0};
        int error = 0;
        if (!ListNames(fd, frame.Names, error))
            h_.Skipped(path, std::string("cannot be listed: ") + std::strerror(error));
        // Pushed even when the listing failed: the names that were read are visited, and the
        // folder still gets its turn in Leave, which succeeds if it is in fact empty.
        stack_.push_back(std::move(frame));
        if (stack_.size() > kOpenFolders) {
            // Keeps the newest 64 open. With 65 folders on the stack this is index 65 - 64 - 1 =
            // 0, the root; with 66 it is index 1. After a step back up and down again, that one
            // may be closed already.
            Frame &far = stack_[stack_.size() - kOpenFolders - 1];
            if (far.Fd >= 0) {
                ::close(far.Fd);
                far.Fd = -1;
            }
        }
    }

    // Opens a folder again through the ".." of its child, and makes sure it
    // is the folder it was.
    bool Reopen(Frame &frame, int childFd)
    {
        // ".." leads to wherever the child is now. If the child was moved, that is another folder,
        // and removing names there would hit the wrong tree; the identity check turns it down.
        const int fd = ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != frame.Device || st.st_ino != frame.Inode) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        frame.Fd = fd;
        return true;
    }

    // Where the walk is, before it asks the file system about it.
    void At(const std::string &path)
    {
        if (!progress_)
            return;
        progress_->SetWhere(path);
        if (progress_->BeforeEntry)
            progress_->BeforeEntry();
    }

    // A subfolder that is entered counts twice, once when visited and once when left: a root
    // holding one file gives two steps.
    void Stepped()
    {
        if (progress_)
            progress_->Steps.fetch_add(1, std::memory_order_relaxed);
    }

    void Visit(Frame &top, const std::string &name)
    {
        const std::string path = Join(top.Path, name);
        At(path);
        TEntryStat st;
        if (!StatEntry(top.Fd, name.c_str(), st)) {
            if (errno != ENOENT) // gone meanwhile: nothing left to do
                h_.Skipped(path, std::strerror(errno));
            return;
        }
        if (!st.IsFolder) {
            h_.File(top.Fd, name, path, st);
            return;
        }
        // Both checks are needed: a bind mount can have the same device as the root, and only the
        // mount attribute gives it away.
        if (st.Device != rootDevice_) {
            h_.Skipped(path, "on another file system: not entered");
            return;
        }
        if (st.MountRoot) {
            h_.Skipped(path, "a mount point: not entered");
            return;
        }
        // O_NOFOLLOW refuses a link put here since StatEntry. Another folder put here would open,
        // so the fstat below compares identities too.
        const int fd = ::openat(top.Fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            h_.Skipped(path, std::string("cannot be opened: ") + std::strerror(errno));
            return;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || opened.st_dev != st.Device || opened.st_ino != st.Inode) {
            ::close(fd);
            h_.Skipped(path, "was replaced while it was being removed: not entered");
            return;
        }
        Push(fd, st, name, path); // may move top
    }

    // Reports each folder still on the stack, outermost first, since none of them can be reached
    // reliably any more.
    void Abandon(const std::string &why)
    {
        for (Frame &frame : stack_) {
            h_.Skipped(frame.Path, why);
            if (frame.Fd >= 0)
                ::close(frame.Fd);
        }
        stack_.clear();
    }

    THandlers h_;
    TTreeProgress *progress_;
    dev_t rootDevice_ = 0;
    std::vector<Frame> stack_;
};

// Opens the captured folder relative to its parent, checking it is the
// same; -1 with why set otherwise.
int OpenCaptured(const TFolderIdentity &folder, int &parentFd, TEntryStat &root, std::string &why)
{
    // O_PATH is enough for a descriptor that only serves as the base of other calls, and needs no
    // read permission on the parent. It stays open on failure too: closing it is up to the caller.
    parentFd = ::open(folder.ParentPath().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string name = folder.Name();
    if (parentFd < 0 || !StatEntry(parentFd, name.c_str(), root) || !root.IsFolder ||
        root.Device != folder.Device || root.Inode != folder.Inode) {
        why = ChangedSince(folder);
        if (why.empty())
            why = "This folder moved while it was being looked at. Nothing was done.";
        return -1;
    }
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != folder.Device || st.st_ino != folder.Inode) {
        if (fd >= 0)
            ::close(fd);
        // errno is read only when openat failed, so the close above cannot have changed it.
        why = fd < 0 && errno != ENOENT ? std::string("This folder cannot be opened: ") + std::strerror(errno) + "."
                                        : "This folder was replaced just now. Nothing was done.";
        return -1;
    }
    return fd;
}

} // namespace

TRemoveOutcome RemoveTree(const TFolderIdentity &folder, const TActPlaces &places, TTreeProgress *progress)
{
    TRemoveOutcome outcome;
    // WhyNotActOn is asked only when the folder is unchanged; when both answers are empty, Refusal
    // ends up empty, which means the removal went ahead.
    if ((outcome.Refusal = ChangedSince(folder)).size() || (outcome.Refusal = WhyNotActOn(folder, places)).size())
        return outcome;
    int parentFd = -1;
    TEntryStat root;
    const int rootFd = OpenCaptured(folder, parentFd, root, outcome.Refusal);
    // Taken over before rootFd is checked, as OpenCaptured can fail with the parent already open.
    const TOwnedFd parent{parentFd};
    if (rootFd < 0)
        return outcome;

    const auto notRemoved = [&](const std::string &path, std::string why) {
        outcome.NotRemoved.push_back({path, std::move(why)});
    };
    TTreeWalk::THandlers handlers;
    const auto removed = [&] {
        ++outcome.Removed;
        if (progress)
            progress->Done.store(outcome.Removed, std::memory_order_relaxed);
    };
    // A name already gone is neither counted nor reported: it is no longer there, but not by this
    // removal.
    handlers.File = [&](int dirFd, const std::string &name, const std::string &path, const TEntryStat &) {
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            removed();
        else if (errno != ENOENT)
            notRemoved(path, std::strerror(errno));
    };
    // One leftover shows up again in each folder above it: if b/c inside the captured folder
    // stays, c, b and the captured folder are all listed, in that order. POSIX allows either
    // ENOTEMPTY or EEXIST for a folder that is not empty.
    handlers.Leave = [&](int parentOfFd, const std::string &name, const std::string &path) {
        if (::unlinkat(parentOfFd, name.c_str(), AT_REMOVEDIR) == 0)
            removed();
        else if (errno == ENOTEMPTY || errno == EEXIST)
            notRemoved(path, "not empty: something in it was not removed");
        else if (errno != ENOENT)
            notRemoved(path, std::strerror(errno));
    };
    handlers.Skipped = notRemoved;
    outcome.Cancelled = !TTreeWalk(handlers, progress).Run(parentFd, folder.Name(), folder.Path, rootFd, root);
    return outcome;
}
