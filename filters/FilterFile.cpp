#include "FilterFile.h"
#include "FolderOf.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace FilterSet {
namespace {

std::string SystemText(int error)
{
    return std::strerror(error);
}

[[noreturn]] void ThrowReadError(const std::string &path, int error)
{
    throw FilterFileError("Cannot read the filter file \"" + path + "\": " + SystemText(error));
}

[[noreturn]] void ThrowWriteError(const std::string &path, int error)
{
    throw FilterFileError("Cannot write the filter file \"" + path + "\": " + SystemText(error));
}

[[noreturn]] void ThrowBackupError(const std::string &path, int error)
{
    throw FilterFileError("Cannot keep the old filter file \"" + path + "\" as \"" + path +
                          ".bak\": " + SystemText(error));
}

[[noreturn]] void ThrowNotAFile(const std::string &path, mode_t mode)
{
    const char *what = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe (FIFO)"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a device";
    throw FilterFileError("Cannot read the filter file \"" + path + "\": it is " + what + ", not a file");
}

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int Get() const { return fd_; }

    // Closes now and reports the result, since a failed close can mean that
    // data written earlier never reached the disk.
    int Close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a save has to replace: a symbolic link is followed, so that a
// filter file kept elsewhere and linked beside the program stays linked.
std::string SaveTarget(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// Creates a new file beside `target` that no one else uses; -1 with errno set
// when none can be made.
int CreateTemporaryFile(const std::string &target, std::string &tempPath)
{
    const std::string stem = target + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + std::to_string(attempt);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::string ExecutableFolder()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            throw FilterFileError("Cannot find the program's own path: " + SystemText(errno));
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return FolderOf(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string FilterFilePath(std::string_view folder)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += FilterFileName;
    return path;
}

FilterLines ParseFilterText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    FilterLines lines;
    // One line per line end (CR LF being one), and one more at most.
    std::size_t count = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        count += text[i] == '\n' ? (i == 0 || text[i - 1] != '\r') : text[i] == '\r';
    lines.reserve(count);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string_view LineEndOf(std::string_view text)
{
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return {};
    if (text[end] == '\n')
        return "\n";
    return end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n" : "\r";
}

std::string FormatFilterText(const FilterLines &lines, std::string_view lineEnd)
{
    std::size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + lineEnd.size();
    std::string text;
    text.reserve(size);
    for (const std::string &line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

TLoadedFilters ReadFilterFile(const std::string &path)
{
    // Looked at before it is opened: opening a FIFO for reading waits for a
    // writer, and opening a device can do more than read.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        ThrowReadError(path, errno);
    }
    if (!S_ISREG(st.st_mode))
        ThrowNotAFile(path, st.st_mode);

    // Should something else have taken the file's place since, O_NONBLOCK
    // keeps the open from waiting and fstat tells.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        ThrowReadError(path, errno);
    }
    if (::fstat(file.Get(), &st) != 0)
        ThrowReadError(path, errno);
    if (!S_ISREG(st.st_mode))
        ThrowNotAFile(path, st.st_mode);

    // Read straight into the text, sized by the file; a file that grows
    // meanwhile is read to its end all the same.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size())
            text.resize(text.size() * 2);
        const ssize_t got = ::read(file.Get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowReadError(path, errno);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    TLoadedFilters loaded;
    loaded.Exists = true;
    loaded.Complete = text.find('\0') == std::string::npos;
    loaded.Lines = ParseFilterText(text);
    loaded.LineEnd = LineEndOf(std::string_view(text).substr(0, text.find('\0')));
    return loaded;
}

FilterLines LoadFilterFile(const std::string &path)
{
    return ReadFilterFile(path).Lines;
}

void KeepAsBackup(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        ThrowBackupError(path, errno);
    }
    const std::string backup = path + ".bak";
    struct stat old {};
    // rename() replaces an older backup of the same kind; an empty folder is
    // cleared first so that a folder can take its place as well.
    if (::lstat(backup.c_str(), &old) == 0 && S_ISDIR(old.st_mode) != S_ISDIR(st.st_mode)) {
        if ((S_ISDIR(old.st_mode) ? ::rmdir(backup.c_str()) : ::unlink(backup.c_str())) != 0)
            ThrowBackupError(path, errno);
    }
    if (::rename(path.c_str(), backup.c_str()) != 0)
        ThrowBackupError(path, errno);
}

void RemoveStaleTemporaryFiles(const std::string &target)
{
    const std::string folder = FolderOf(target);
    const std::string stem = target.substr(target.rfind('/') + 1) + ".tmp-";
    DIR *listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    struct CloseListing {
        void operator()(DIR *listing) const { ::closedir(listing); }
    };
    const std::unique_ptr<DIR, CloseListing> closer(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(stem))
            continue;
        // Exactly "PID-N", both decimal, as CreateTemporaryFile names them.
        const std::string_view rest = name.substr(stem.size());
        const std::size_t dash = rest.find('-');
        const auto decimal = [](std::string_view digits) {
            return !digits.empty() && digits.size() <= 9 &&
                   digits.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dash == std::string_view::npos || !decimal(rest.substr(0, dash)) || !decimal(rest.substr(dash + 1)))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        // EPERM: alive, someone else's. Only a process that is gone for sure
        // lets its file go.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
}

void SaveFilterFile(const std::string &path, const FilterLines &lines, std::string_view lineEnd)
{
    const std::string target = SaveTarget(path);
    const std::string text = FormatFilterText(lines, lineEnd);

    struct stat old {};
    const bool oldExists = ::stat(target.c_str(), &old) == 0;
    if (oldExists && S_ISDIR(old.st_mode))
        ThrowWriteError(path, EISDIR);
    // Writing in place would fail on a read-only file; replacing it by
    // renaming must not quietly get round that.
    if (oldExists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowWriteError(path, errno);
    // A device or pipe (a link to /dev/null, say) is written to, never
    // replaced by a regular file.
    if (oldExists && !S_ISREG(old.st_mode)) {
        FileDescriptor device(::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (device.Get() < 0 || !WriteAll(device.Get(), text) || device.Close() != 0)
            ThrowWriteError(path, errno);
        return;
    }

    RemoveStaleTemporaryFiles(target);
    std::string tempPath;
    FileDescriptor temp(CreateTemporaryFile(target, tempPath));
    if (temp.Get() < 0)
        ThrowWriteError(path, errno);

    auto fail = [&](int error) {
        if (temp.Get() >= 0)
            temp.Close();
        ::unlink(tempPath.c_str());
        ThrowWriteError(path, error);
    };

    if (oldExists) {
        // The new file takes the old one's place, so it takes its mode and
        // owner too. A file system without modes or owners refuses these;
        // that is no reason to keep the old filters, so failures are let be.
        if (::fchmod(temp.Get(), old.st_mode & 07777) != 0) {
        }
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(temp.Get(), old.st_uid, old.st_gid) != 0) {
        }
    }

    if (!WriteAll(temp.Get(), text))
        fail(errno);
    if (::fsync(temp.Get()) != 0)
        fail(errno);
    if (temp.Close() != 0)
        fail(errno);
    if (::rename(tempPath.c_str(), target.c_str()) != 0)
        fail(errno);

    // Makes the rename itself durable; the new file is in place already, so
    // a failure here is not reported.
    FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

} // namespace FilterSet
