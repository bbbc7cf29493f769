/*
 * Turns the callbacks of a folder walk into one ordered stream of scan entries. A fragment is
 * built in the scratch string passed along: FolderOpened starts it, Entry appends to it, and
 * FolderWalked ends it with the range of its subfolders' numbers and hands it to Store. Store
 * keeps it in memory or spills it to temporary files, under mutex_. On the caller's thread,
 * WriteReady takes fragments out by number and replays them into the output sink, with frames_ as
 * the stack of folders still open. A fragment that could not be kept sets lost_, which makes the
 * next Take throw.
 */
#include "ScanExportSink.h"

#include "ReadFailure.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <unistd.h>

namespace {

// A fragment is a run of records, each a kind byte and its fields as they
// lie in memory: it is read back by the process that wrote it.
constexpr char kFolder = 'D';
constexpr char kFile = 'F';
constexpr char kSubfolders = 'S';

// Bits of TRecord::Flags, which Feed unpacks into the separate fields of a TScanEntry.
enum : std::uint8_t { kIsFolder = 1, kHardLinked = 2, kReadError = 4, kNotRegular = 8 };

// The fixed part of a folder or file record; NameLength bytes of name follow it, with no
// terminator. Names vary in length, so a record can start at any alignment and is copied in and
// out as bytes rather than read through a pointer.
struct TRecord {
    Size ASize;
    Size DSize;
    std::uint64_t Device;
    std::uint64_t Inode;
    std::uint32_t Links;
    std::int32_t ReadErrno;
    std::uint32_t NameLength;
    std::uint8_t Flags;
    std::uint8_t Excluded;
};

// Subfolders have consecutive numbers, so two fields describe them all: First 2 and Count 3 stand
// for folders 2, 3 and 4.
struct TSubfolders {
    std::uint64_t First;
    std::uint64_t Count;
};

// Where a spilled fragment lies; Length is one more than its size, so
// that 0 (a hole of the file) means not there.
struct TPlace {
    std::uint64_t Offset;
    std::uint64_t Length;
};

// Each fragment held in memory costs this besides its bytes: the map's.
constexpr std::size_t kHeldOverhead = 64;

TRecord RecordOf(const struct stat &st)
{
    TRecord r{};
    const bool folder = S_ISDIR(st.st_mode);
    r.ASize = static_cast<Size>(st.st_size);
    // On Linux st_blocks counts units of 512 bytes whatever the file system's block size, so 8
    // blocks give a DSize of 4096.
    r.DSize = static_cast<Size>(st.st_blocks) * 512;
    r.Device = static_cast<std::uint64_t>(st.st_dev);
    r.Inode = static_cast<std::uint64_t>(st.st_ino);
    r.Links = static_cast<std::uint32_t>(st.st_nlink);
    // On many file systems a folder's link count includes its subfolders' ".." entries, so a count
    // above 1 means a hard link only for what is not a folder.
    r.Flags = static_cast<std::uint8_t>((folder ? kIsFolder : 0) | (!folder && st.st_nlink > 1 ? kHardLinked : 0) |
                                        (!folder && !S_ISREG(st.st_mode) ? kNotRegular : 0));
    return r;
}

void Put(std::string &out, char kind, TRecord r, std::string_view name)
{
    r.NameLength = static_cast<std::uint32_t>(name.size());
    out.push_back(kind);
    out.append(reinterpret_cast<const char *>(&r), sizeof r);
    out.append(name);
}

void PutSubfolders(std::string &out, std::uint64_t first, std::uint64_t count)
{
    const TSubfolders s{first, count};
    out.push_back(kSubfolders);
    out.append(reinterpret_cast<const char *>(&s), sizeof s);
}

// Either way the file ends up without a name, so its space is given back once the descriptor is
// closed, even if the process dies. A negative result leaves errno for Spill to report.
int TemporaryFile()
{
    const char *dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Not every file system supports O_TMPFILE, so a failure above falls back to a named file,
    // unlinked at once. mkostemp writes the chosen name over the X's in place, and unlink needs
    // that result.
    std::string name = folder + "/dirspan-scan-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

void WriteAt(int fd, const char *p, std::size_t n, std::uint64_t at)
{
    while (n) {
        // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. The
        // offset is passed each time, and no shared file position is involved.
        const ssize_t wrote = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot keep the scan's folders");
        }
        p += wrote;
        n -= static_cast<std::size_t>(wrote);
        at += static_cast<std::uint64_t>(wrote);
    }
}

// False at the end of the file (a hole reads as zeros).
bool ReadAt(int fd, char *p, std::size_t n, std::uint64_t at)
{
    while (n) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot read the scan's folders back");
        }
        if (got == 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        at += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace

TScanExportSink::TScanExportSink(std::string rootName, std::size_t memoryBudget)
    : rootName_(std::move(rootName)), budget_(memoryBudget)
{
}

TScanExportSink::~TScanExportSink()
{
    Close();
}

void TScanExportSink::Close() noexcept
{
    // Filled by the swap under the lock but destroyed after it is released, so freeing many
    // fragments does not keep workers waiting on mutex_.
    std::unordered_map<std::uint64_t, std::string> held;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        held.swap(held_);
        heldBytes_ = 0;
        if (dataFd_ >= 0)
            ::close(dataFd_);
        if (placeFd_ >= 0)
            ::close(placeFd_);
        // With both back at -1, a second Close, such as the destructor's after an explicit one,
        // closes nothing twice.
        dataFd_ = placeFd_ = -1;
    }
}

std::size_t TScanExportSink::PeakHeld() const
{
    std::lock_guard lock(mutex_);
    return peakHeld_;
}

std::uint64_t TScanExportSink::Spilled() const
{
    std::lock_guard lock(mutex_);
    // A running total: Take does not lower dataEnd_, so fragments already fed still count.
    return dataEnd_;
}

std::uint64_t TScanExportSink::FolderNumbers(std::size_t count)
{
    // Relaxed order is enough, since the ranges only have to be distinct. Asked for 1 and then for
    // 3, it returns 1 and 2, and the next range starts at 5.
    return next_.fetch_add(count, std::memory_order_relaxed);
}

void TScanExportSink::FolderOpened(std::string &scratch, std::uint64_t number, std::string_view name,
                                   const struct stat &st)
{
    // The number first, then the folder's record, whose read error is
    // known once it is listed.
    scratch.clear();
    scratch.append(reinterpret_cast<const char *>(&number), sizeof number);
    Put(scratch, kFolder, RecordOf(st), number == 1 ? std::string_view(rootName_) : name);
}

void TScanExportSink::Entry(std::string &scratch, std::string_view name, const struct stat *st, int error)
{
    if (st) {
        Put(scratch, kFile, RecordOf(*st), name);
        return;
    }
    // Its attributes could not be read: the folder's device, and the error.
    TRecord r{};
    // Steps over the folder's number and the kind byte to the Device field of the record
    // FolderOpened wrote, so scratch must still begin with that folder.
    std::memcpy(&r.Device, scratch.data() + sizeof(std::uint64_t) + 1 + offsetof(TRecord, Device), sizeof r.Device);
    r.Links = 1;
    r.Flags = kReadError;
    r.ReadErrno = error;
    Put(scratch, kFile, r, name);
}

void TScanExportSink::FolderWalked(std::string &scratch, int readError, std::uint64_t firstSubfolder,
                                   std::size_t subfolders)
{
    std::uint64_t number;
    std::memcpy(&number, scratch.data(), sizeof number);
    // The record has a fixed size and lies ahead of the name, so it can be patched in place
    // without moving what follows. An error that IsReadFailure does not accept leaves it as it was
    // opened.
    if (IsReadFailure(readError)) {
        char *folder = scratch.data() + sizeof number + 1;
        TRecord r;
        std::memcpy(&r, folder, sizeof r);
        r.Flags |= kReadError;
        r.ReadErrno = readError;
        std::memcpy(folder, &r, sizeof r);
    }
    try {
        // Added even when there are no subfolders: a Count of 0 is what makes Feed end the folder.
        PutSubfolders(scratch, firstSubfolder, subfolders);
    } catch (...) {
        std::lock_guard lock(mutex_);
        // WriteReady would otherwise wait for this number without end; with lost_ set, Take throws
        // instead.
        lost_ = ENOMEM;
        return;
    }
    Store(number, std::string_view(scratch).substr(sizeof number));
}

void TScanExportSink::FolderLeftOut(std::uint64_t number, std::string_view name, const struct stat *st,
                                    dev_t parentDevice, TWalkLeftOut why, int error)
{
    if (number == 1)
        name = rootName_;
    std::string fragment;
    try {
        TRecord r{};
        if (st) {
            r = RecordOf(*st);
        } else {
            r.Device = static_cast<std::uint64_t>(parentDevice);
            r.Links = 1;
            r.Flags = kIsFolder;
        }
        switch (why) {
        case TWalkLeftOut::OtherFileSystem:
            r.Excluded = static_cast<std::uint8_t>(TScanExcluded::OtherFs);
            break;
        case TWalkLeftOut::KernelFileSystem:
            r.Excluded = static_cast<std::uint8_t>(TScanExcluded::KernelFs);
            break;
        case TWalkLeftOut::NotResponding:
        case TWalkLeftOut::Unreadable:
            if (IsReadFailure(error)) {
                r.Flags |= kReadError;
                r.ReadErrno = error;
            }
            break;
        case TWalkLeftOut::Changed:
            // A file or link put in its place is saved as what it is now;
            // a folder gone, as nothing.
            if (st && !(r.Flags & kIsFolder))
                Put(fragment, kFile, r, name);
            // Stored even when empty, because the parent's range already includes this number and
            // WriteReady has to get past it. There is no folder record here, so no subfolders
            // record may follow: it would end the parent instead.
            Store(number, fragment);
            return;
        }
        Put(fragment, kFolder, r, name);
        // The folder's contents are not listed, so Feed begins it and ends it at once.
        PutSubfolders(fragment, 0, 0);
    } catch (...) {
        std::lock_guard lock(mutex_);
        lost_ = ENOMEM;
        return;
    }
    Store(number, fragment);
}

void TScanExportSink::Store(std::uint64_t number, std::string_view fragment) noexcept
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return;
    try {
        const std::size_t cost = fragment.size() + kHeldOverhead;
        // The new fragment is counted before it is kept, so heldBytes_ never passes budget_. With
        // a budget of 1000 and 900 held, a fragment of 50 bytes costs 114 and is spilled.
        if (heldBytes_ + cost > budget_) {
            Spill(number, fragment);
            return;
        }
        // Inserted before it is counted, so that a failed allocation leaves heldBytes_ in step
        // with held_.
        held_.emplace(number, fragment);
        heldBytes_ += cost;
        if (heldBytes_ > peakHeld_)
            peakHeld_ = heldBytes_;
    } catch (const std::system_error &e) {
        lost_ = e.code().value();
    } catch (...) {
        lost_ = ENOMEM;
    }
}

void TScanExportSink::Spill(std::uint64_t number, std::string_view fragment)
{
    if (dataFd_ < 0) {
        dataFd_ = TemporaryFile();
        if (dataFd_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot keep the scan's folders");
        placeFd_ = TemporaryFile();
        if (placeFd_ < 0)
            throw std::system_error(errno, std::generic_category(), "cannot keep the scan's folders");
    }
    WriteAt(dataFd_, fragment.data(), fragment.size(), dataEnd_);
    const TPlace place{dataEnd_, fragment.size() + 1};
    // The place file is an array indexed by folder number: at 16 bytes each, folder 5's place is
    // at offset 80. Numbers never spilled leave holes, and an empty fragment has Length 1, which
    // tells it from a hole.
    WriteAt(placeFd_, reinterpret_cast<const char *>(&place), sizeof place, number * sizeof place);
    dataEnd_ += fragment.size();
    ++spilledWaiting_;
}

bool TScanExportSink::Take(std::uint64_t number)
{
    TPlace place{};
    int dataFd;
    {
        std::lock_guard lock(mutex_);
        if (lost_)
            throw std::system_error(lost_, std::generic_category(), "a folder of the scan was lost");
        if (const auto found = held_.find(number); found != held_.end()) {
            fragment_.swap(found->second);
            // After the swap fragment_ holds the bytes taken, so this subtracts exactly the cost
            // that Store added.
            heldBytes_ -= fragment_.size() + kHeldOverhead;
            held_.erase(found);
            return true;
        }
        // The count is tested first, so the place file is not read before it exists or when
        // nothing spilled is waiting.
        if (spilledWaiting_ == 0 ||
            !ReadAt(placeFd_, reinterpret_cast<char *>(&place), sizeof place, number * sizeof place) ||
            place.Length == 0)
            return false;
        --spilledWaiting_;
        // Copied so that the fragment can be read after the lock is released, while workers go on
        // storing.
        dataFd = dataFd_;
    }
    // Written before its place was, under the lock; nothing writes there again.
    fragment_.resize(place.Length - 1);
    if (!ReadAt(dataFd, fragment_.data(), fragment_.size(), place.Offset))
        throw std::system_error(EIO, std::generic_category(), "cannot read the scan's folders back");
    return true;
}

void TScanExportSink::Feed(TScanSink &out)
{
    const char *p = fragment_.data();
    const char *end = p + fragment_.size();
    while (p < end) {
        const char kind = *p++;
        if (kind == kSubfolders) {
            TSubfolders s;
            std::memcpy(&s, p, sizeof s);
            p += sizeof s;
            // End is one past the last number: First 2 and Count 3 give the frame {2, 5}. The
            // folder stays open until WriteReady has used up that range.
            if (s.Count)
                frames_.push_back({s.First, s.First + s.Count});
            else
                out.EndFolder();
            continue;
        }
        TRecord r;
        std::memcpy(&r, p, sizeof r);
        p += sizeof r;
        TScanEntry entry;
        // The name points into fragment_, so it is valid only until the next Take.
        entry.Name = std::string_view(p, r.NameLength);
        p += r.NameLength;
        entry.ASize = r.ASize;
        entry.DSize = r.DSize;
        entry.Device = r.Device;
        entry.Inode = r.Inode;
        entry.Links = r.Links;
        entry.Folder = r.Flags & kIsFolder;
        entry.HardLinked = r.Flags & kHardLinked;
        entry.ReadError = r.Flags & kReadError;
        entry.ReadErrno = r.ReadErrno;
        entry.NotRegular = r.Flags & kNotRegular;
        entry.Excluded = static_cast<TScanExcluded>(r.Excluded);
        if (kind == kFolder)
            out.BeginFolder(entry);
        else
            out.File(entry);
    }
}

TScanExportSink::TProgress TScanExportSink::WriteReady(TScanSink &out, const std::function<bool()> &stop)
{
    for (;;) {
        std::uint64_t wanted = 1; // the run's folder
        if (started_) {
            if (frames_.empty())
                return TProgress::Done;
            if (frames_.back().Next == frames_.back().End) {
                frames_.pop_back();
                out.EndFolder();
                continue;
            }
            wanted = frames_.back().Next;
        }
        if (stop && stop())
            return TProgress::Stopped;
        if (!Take(wanted))
            return TProgress::Waiting;
        // Done before Feed, which may push a frame for the folder just taken; back() would then be
        // that one and not its parent's.
        if (started_)
            ++frames_.back().Next;
        started_ = true;
        Feed(out);
    }
}
