/*
 * Turns a folder tree into a stream of begin, file and end calls on one or two sinks, with an
 * explicit stack of frames in place of recursion. Run pushes the root's frame and loops: the top
 * frame either gives its next subfolder name to EnterChild, which may push a frame, or is popped
 * with an End. EnterFolder feeds a folder's entry and files before its subfolders are entered.
 * LimitOpen closes descriptors far above the top of the stack, and Reopen gets them back when the
 * walk climbs to them. The listing buffers are shared by all folders, so one object runs one walk
 * at a time.
 */
#include "ExportWalk.h"

#include "MountRoot.h"

#include "FolderListing.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

TScanEntry ScanEntryOf(std::string_view name, const struct stat &st)
{
    TScanEntry entry;
    entry.Name = name;
    entry.ASize = static_cast<Size>(st.st_size);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks make
    // 4096 bytes.
    entry.DSize = static_cast<Size>(st.st_blocks) * 512;
    entry.Device = static_cast<std::uint64_t>(st.st_dev);
    entry.Inode = static_cast<std::uint64_t>(st.st_ino);
    entry.Links = static_cast<std::uint32_t>(st.st_nlink);
    entry.Folder = S_ISDIR(st.st_mode);
    // A folder's link count can exceed one merely because it has subfolders, so folders are left
    // out.
    entry.HardLinked = !entry.Folder && st.st_nlink > 1;
    entry.NotRegular = !entry.Folder && !S_ISREG(st.st_mode);
    return entry;
}

bool IsScanReadFailure(int error)
{
    // ELOOP and ENOTDIR are what kFolderFlags yields when a link or a file now has the folder's
    // name; EACCES or EIO gives true.
    return error != 0 && error != ENOENT && error != ENOTDIR && error != ELOOP;
}

namespace {

bool IsDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string FdPath(int fd)
{
    // Names an open folder without its full path; good only while fd stays open.
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

TExportWalk::TExportWalk(TScanSink &sink, TScanSink *second) : sink_(sink), second_(second), read_(kReadBufferSize) {}

void TExportWalk::Begin(const TScanEntry &e)
{
    sink_.BeginFolder(e);
    if (second_)
        second_->BeginFolder(e);
}

void TExportWalk::File(const TScanEntry &e)
{
    sink_.File(e);
    if (second_)
        second_->File(e);
}

void TExportWalk::End()
{
    sink_.EndFolder();
    if (second_)
        second_->EndFolder();
}

std::string TExportWalk::RootName(const std::string &folder)
{
    std::string name = folder;
    if (name.empty() || name.front() != '/') {
        std::vector<char> cwd(4096);
        // ERANGE means the buffer was too small, so it doubles: 4096, 8192 and so on.
        while (!::getcwd(cwd.data(), cwd.size())) {
            if (errno != ERANGE)
                throw std::system_error(errno, std::generic_category(), "cannot find the current folder");
            cwd.resize(cwd.size() * 2);
        }
        std::string base = cwd.data();
        if (base.back() != '/')
            base += '/';
        name = base + name;
    }
    // The size test keeps the root itself: "/home//" becomes "/home", "///" becomes "/".
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

void TExportWalk::EnterFolder(TFrame &frame, TScanEntry entry)
{
    // Every name first, so that a listing cut short is known before the
    // folder's own entry is written.
    frame.Subfolders.clear();
    fileNames_.clear();
    // The folder's descriptor stays the frame's: the reader only borrows it.
    TFolderReader reader(read_.data(), read_.size());
    reader.Adopt(frame.Fd);
    TListedEntry listed;
    while (reader.Next(listed)) {
        if (IsDotOrDotDot(listed.Name.data()))
            continue;
        std::string &list = listed.IsFolder ? frame.Subfolders : fileNames_;
        // The extra byte copies the terminating NUL, which separates the names: "a" and "bc" are
        // stored as five bytes.
        list.append(listed.Name.data(), listed.Name.size() + 1);
    }
    const int error = reader.Error();
    reader.Release();
    // A listing that failed midway is marked, yet the names read before the failure are still fed.
    entry.ReadError = IsScanReadFailure(error);
    entry.ReadErrno = entry.ReadError ? error : 0;
    Begin(entry);
    for (const char *p = fileNames_.data(), *end = p + fileNames_.size(); p < end; p += std::strlen(p) + 1) {
        struct stat fst;
        if (::fstatat(frame.Fd, p, &fst, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!IsScanReadFailure(errno))
                continue;
            TScanEntry failed;
            failed.Name = p;
            failed.Device = static_cast<std::uint64_t>(frame.Device);
            failed.ReadError = true;
            failed.ReadErrno = errno;
            File(failed);
            continue;
        }
        // Appending is still possible here because the frame's subfolders are walked only after
        // this method returns.
        if (S_ISDIR(fst.st_mode)) {
            // The listing did not say what it is.
            frame.Subfolders.append(p, std::strlen(p) + 1);
            continue;
        }
        File(ScanEntryOf(p, fst));
    }
}

// Each Begin gets its End when the walk completes; after a stop or an exception the folders still
// open get none.
bool TExportWalk::Run(const std::string &folder)
{
    frames_.clear();
    const std::string rootName = RootName(folder);
    // The folder asked about may be a link the user chose: it is followed.
    TFrame root;
    root.Fd = OpenAnyLength(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (root.Fd < 0) {
        // Saved first, as the stat below may overwrite errno. A folder that can be looked at but
        // not opened becomes a lone entry with its error, and the walk counts as completed.
        const int error = errno;
        if (!StatAnyLength(folder.c_str(), st, true) || !S_ISDIR(st.st_mode))
            throw std::system_error(error, std::generic_category(), folder);
        TScanEntry entry = ScanEntryOf(rootName, st);
        entry.ReadError = IsScanReadFailure(error);
        entry.ReadErrno = entry.ReadError ? error : 0;
        Begin(entry);
        End();
        return true;
    }
    if (::fstat(root.Fd, &st) != 0) {
        const int error = errno;
        ::close(root.Fd);
        throw std::system_error(error, std::generic_category(), folder);
    }
    root.Name = rootName;
    root.Device = st.st_dev;
    root.Inode = st.st_ino;
    frames_.push_back(std::move(root));
    try {
        EnterFolder(frames_.back(), ScanEntryOf(rootName, st));
        while (!frames_.empty()) {
            if (ShouldStop && ShouldStop()) {
                for (TFrame &frame : frames_)
                    if (frame.Fd >= 0)
                        ::close(frame.Fd);
                frames_.clear();
                return false;
            }
            TFrame &top = frames_.back();
            // The frame is popped before End, so that a throwing sink does not make the handler
            // below close its descriptor twice.
            if (top.Next >= top.Subfolders.size()) {
                if (top.Fd >= 0)
                    ::close(top.Fd);
                frames_.pop_back();
                End();
                continue;
            }
            // A copy, because EnterChild may grow frames_ and move the string it came from. With
            // "a" and "bc" stored, Next goes 0, 2, 5, and 5 ends the folder.
            const std::string name(top.Subfolders.data() + top.Next);
            top.Next += name.size() + 1;
            // On failure Next jumps to the end, so the next turn pops the frame and its Begin
            // still gets an End.
            if (top.Fd < 0 && !Reopen(frames_.size() - 1)) {
                // Moved or removed while the walk was below it: what is
                // left of it is no longer there to walk.
                frames_.back().Next = frames_.back().Subfolders.size();
                continue;
            }
            EnterChild(frames_.size() - 1, name);
        }
    } catch (...) {
        // Frames hold plain descriptors that nothing closes on destruction, so this must come
        // before the clear.
        for (TFrame &frame : frames_)
            if (frame.Fd >= 0)
                ::close(frame.Fd);
        frames_.clear();
        throw;
    }
    return true;
}

void TExportWalk::EnterChild(std::size_t parentIndex, const std::string &name)
{
    // Copied out by index: the push below may reallocate frames_ and would invalidate a reference
    // to the parent.
    const int parentFd = frames_[parentIndex].Fd;
    const dev_t parentDevice = frames_[parentIndex].Device;
    struct stat st;
    int fd;
    do {
        fd = ::openat(parentFd, name.c_str(), kFolderFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone
        TScanEntry entry = ScanEntryOf(name, st);
        if (!entry.Folder) {
            // A file or link put in its place since the listing.
            File(entry);
            return;
        }
        entry.ReadError = IsScanReadFailure(error);
        entry.ReadErrno = entry.ReadError ? error : 0;
        Begin(entry);
        End();
        return;
    }
    bool mountRoot = false;
    // Asks the opened descriptor, not the name, so the entry describes the very folder that will
    // be listed.
    if (OneFileSystem ? !StatMountAware(fd, "", st, mountRoot) : ::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    TScanEntry entry = ScanEntryOf(name, st);
    if (OneFileSystem && (st.st_dev != parentDevice || mountRoot)) {
        ::close(fd);
        entry.Excluded = TScanExcluded::OtherFs;
        Begin(entry);
        End();
        return;
    }
    // Tested only where the device changes, so a walk started inside a pseudo file system goes on
    // within it. The descriptor must still be open for FdPath.
    if (st.st_dev != parentDevice && pseudo_.IsPseudo(FdPath(fd).c_str(), st.st_dev)) {
        ::close(fd);
        entry.Excluded = TScanExcluded::KernelFs;
        Begin(entry);
        End();
        return;
    }
    TFrame frame;
    frame.Fd = fd;
    frame.Name = name;
    frame.Device = st.st_dev;
    frame.Inode = st.st_ino;
    frames_.push_back(std::move(frame));
    LimitOpen();
    EnterFolder(frames_.back(), entry);
}

// Keeps the root's descriptor and those of the deepest MaxOpen folders.
void TExportWalk::LimitOpen()
{
    if (frames_.size() <= MaxOpen + 1)
        return;
    // With MaxOpen 128, the 130th frame closes index 1 and the 131st index 2; one close per push
    // is enough.
    TFrame &far = frames_[frames_.size() - MaxOpen - 1];
    if (&far != &frames_.front() && far.Fd >= 0) {
        ::close(far.Fd);
        far.Fd = -1;
    }
}

// Opens frame i again from its nearest open ancestor, name by name, and
// keeps the last half window of the chain open, so that climbing back up a
// deep chain reopens it seldom.
bool TExportWalk::Reopen(std::size_t i)
{
    std::size_t j = i;
    // Ends at the root at the latest, whose descriptor stays open throughout the walk.
    while (j > 0 && frames_[j].Fd < 0)
        --j;
    int at = frames_[j].Fd;
    for (std::size_t k = j + 1; k <= i; ++k) {
        int fd;
        do {
            fd = ::openat(at, frames_[k].Name.c_str(), kFolderFlags);
        } while (fd < 0 && errno == EINTR);
        struct stat st;
        // The name may lead to another folder by now; device and inode must both match those
        // recorded on entry.
        const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == frames_[k].Device &&
                          st.st_ino == frames_[k].Inode;
        // A descriptor not kept in its frame was only a step to the next one. It is closed after
        // the openat that needs it and before the failure return, so neither path leaks it.
        if (at != frames_[j].Fd && frames_[k - 1].Fd < 0)
            ::close(at);
        if (!same) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // For i = 200 this keeps frames 137 to 200, so the next reopening comes at 136 at the
        // earliest. Frame i itself is always kept.
        if (i - k < MaxOpen / 2)
            frames_[k].Fd = fd;
        at = fd;
    }
    return frames_[i].Fd >= 0;
}
