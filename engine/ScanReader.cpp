/*
 * Parses a scan in one forward pass and pushes each entry to a sink as soon as its info object is
 * complete. Parse checks the versions, reads the metadata, runs the loop over the tree and skips
 * whatever elements follow. The steps share one input and look only at its next unread byte, so
 * each has to stop just past what it took. The metadata must come before the tree, because the
 * program name decides how folder sizes are read. LoadScan uses a tree as the sink and fills in
 * its header fields only after the whole read succeeded.
 */
#include "ScanReader.h"

#include "ScanJsonLexer.h"
#include "ScanMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

TScanError::TScanError(const std::string &what, std::uint64_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)), Offset(offset)
{
}

namespace {

// Small enough that the minor version fits the header's int after the cast.
constexpr std::uint64_t kMaxVersion = 10000;
// Numbers are parsed as unsigned 64-bit values; this bound makes the later cast to Size lossless.
constexpr std::uint64_t kMaxSize = static_cast<std::uint64_t>(std::numeric_limits<Size>::max());
// The longest name taken: a whole path on Linux (PATH_MAX) is no longer, and
// a single name (NAME_MAX, 255 on every Linux file system) far shorter. The
// root's name is a path.
constexpr std::size_t kMaxName = 4096;

using namespace ScanJson;

// Serves a single scan: the header, the running sums and the gdu flag start out fresh and are not
// reset by Parse.
class TParser : private TLexer {
public:
    TParser(TInput &in, TScanSink &sink) : TLexer(in), sink_(sink) {}

    TScanHeader Parse()
    {
        SkipSpace();
        if (in_.Peek() != '[')
            Fail("not an ncdu JSON scan: expected '['");
        in_.Get();
        SkipSpace();
        // Taken before the number is read, so that an error about its value points at the first
        // digit and not past the last.
        const std::uint64_t majorAt = in_.Offset();
        const std::uint64_t major = Version("not an ncdu JSON scan: expected the format's major version");
        if (major != 1)
            Fail("format version " + std::to_string(major) + " is not read (only version 1 is)", majorAt);
        Expect(',', "expected ',' after the major version");
        SkipSpace();
        header_.MinorVersion = static_cast<int>(Version("expected the format's minor version"));
        Expect(',', "expected ',' after the minor version");
        SkipSpace();
        Metadata();
        Expect(',', "expected ',' after the metadata");
        SkipSpace();
        if (in_.Peek() == '{')
            Fail("the scan's root is a file where a folder should be");
        if (in_.Peek() != '[')
            Fail(in_.Peek() < 0 ? "the scan ends before its root folder" : "expected the root folder ('[')");
        // Has to be set before Tree runs, since Info consults it for each folder. Without a
        // progname string in the metadata the scan counts as not written by gdu.
        gdu_ = header_.ProgramName == "gdu";
        Tree();
        // Later versions may add elements after the root: they are skipped.
        for (;;) {
            SkipSpace();
            const std::uint64_t at = in_.Offset();
            const int c = in_.Get();
            if (c == ']')
                break;
            if (c != ',')
                Fail(c < 0 ? "the scan ends before its closing ']'" : "expected ']' after the root folder", at);
            SkipSpace();
            SkipValue();
        }
        // Only white space may follow the closing bracket, so two scans joined into one stream are
        // refused.
        SkipSpace();
        if (in_.Peek() >= 0)
            Fail("text after the end of the scan");
        return header_;
    }

private:
    std::uint64_t Version(const char *what)
    {
        const int c = in_.Peek();
        if (c < '0' || c > '9') {
            if (c < 0)
                Truncated();
            Fail(what);
        }
        const std::uint64_t at = in_.Offset();
        // The full 64-bit range is let through here so that a version such as 20000 gets the range
        // error below, placed at the number's start.
        const std::uint64_t version = Unsigned(std::numeric_limits<std::uint64_t>::max(), "the version");
        if (version > kMaxVersion)
            Fail("the format version is out of range", at);
        return version;
    }

    void Metadata()
    {
        if (in_.Peek() != '{') {
            if (in_.Peek() < 0)
                Truncated();
            Fail("expected the metadata object ('{')");
        }
        in_.Get();
        SkipSpace();
        if (in_.Peek() == '}') {
            in_.Get();
            return;
        }
        for (;;) {
            SkipSpace();
            ObjectKey();
            // A known key is taken only when its value starts like the expected type. A progname
            // given as a number, say, falls through to SkipValue and leaves the field as it was.
            // When a key is repeated, the last usable value wins.
            if (key_ == "progname" && in_.Peek() == '"') {
                String(scratch_);
                header_.ProgramName = scratch_.substr(0, 256);
            } else if (key_ == "progver" && in_.Peek() == '"') {
                String(scratch_);
                header_.ProgramVersion = scratch_.substr(0, 256);
            } else if (key_ == "hostname" && in_.Peek() == '"') {
                String(scratch_);
                header_.Host = scratch_.substr(0, 256);
            } else if (key_ == "timestamp" && in_.Peek() >= '0' && in_.Peek() <= '9') {
                header_.Timestamp = static_cast<std::int64_t>(Unsigned(kMaxSize, "the timestamp"));
                SkipFraction();
            } else {
                SkipValue();
            }
            SkipSpace();
            const int c = in_.Get();
            if (c == '}')
                return;
            if (c < 0)
                Truncated();
            // Get has already moved past the wrong byte, so one is taken off to point at it.
            if (c != ',')
                Fail("expected ',' or '}' in the metadata", in_.Offset() - 1);
        }
    }

    // A reason not known here counts as Pattern, so that an entry marked as excluded stays
    // excluded whatever word the scan uses.
    static TScanExcluded ExcludedKind(const std::string &value)
    {
        if (value == "otherfs" || value == "othfs")
            return TScanExcluded::OtherFs;
        if (value == "kernfs")
            return TScanExcluded::KernelFs;
        if (value == "frmlnk")
            return TScanExcluded::FirmLink;
        return TScanExcluded::Pattern;
    }

    // One entry's info object, at its '{'.
    void Info(TScanEntry &entry, std::uint64_t parentDevice, bool folder, bool root)
    {
        // Faults of the entry as a whole, such as a missing name, are reported at its opening
        // brace, not where the object ended.
        const std::uint64_t start = in_.Offset();
        in_.Get();
        // The caller reuses one entry for the whole scan, so it is reset here: a missing key then
        // gives the default and not the value of the entry before. Only the device is inherited,
        // from the enclosing folder.
        entry = TScanEntry{};
        entry.Device = parentDevice;
        entry.Folder = folder;
        bool named = false, hardLinkKey = false, gduTotals = false;
        SkipSpace();
        if (in_.Peek() == '}') {
            in_.Get();
            Fail("an entry without a name", start);
        }
        for (;;) {
            SkipSpace();
            if (in_.Peek() != '"') {
                if (in_.Peek() < 0)
                    Truncated();
                Fail("expected a key in an entry");
            }
            ObjectKey();
            const std::string &k = key_;
            if (k == "name") {
                String(name_, kMaxName, "a name");
                named = true;
            } else if (k == "asize") {
                entry.ASize = static_cast<Size>(Unsigned(kMaxSize, "asize"));
            } else if (k == "dsize") {
                entry.DSize = static_cast<Size>(Unsigned(kMaxSize, "dsize"));
            } else if (k == "dev") {
                entry.Device = Unsigned(std::numeric_limits<std::uint64_t>::max(), "dev");
            } else if (k == "ino") {
                entry.Inode = Unsigned(std::numeric_limits<std::uint64_t>::max(), "ino");
            } else if (k == "nlink") {
                entry.Links = static_cast<std::uint32_t>(Unsigned(UINT32_MAX, "nlink"));
            } else if (k == "hlnkc") {
                hardLinkKey = Boolean("hlnkc");
            } else if (k == "read_error") {
                entry.ReadError = Boolean("read_error");
            } else if (k == "notreg") {
                entry.NotRegular = Boolean("notreg");
            } else if (k == "excluded") {
                // A value that is not a string is skipped and leaves the entry's Excluded at its
                // default.
                if (in_.Peek() == '"') {
                    String(scratch_);
                    entry.Excluded = ExcludedKind(scratch_);
                } else {
                    SkipValue();
                }
            } else if (k == "gdu_asize" || k == "gdu_dsize") {
                // The number is range-checked and then dropped. What matters is that the key is
                // there, which decides after the loop whether the folder's asize and dsize are
                // kept.
                Unsigned(kMaxSize, k.c_str());
                gduTotals = true;
            } else {
                SkipValue();
            }
            SkipSpace();
            const std::uint64_t at = in_.Offset();
            const int c = in_.Get();
            if (c == '}')
                break;
            if (c < 0)
                Truncated();
            if (c != ',')
                Fail("expected ',' or '}' in an entry", at);
        }
        if (!named)
            Fail("an entry without a name", start);
        if (name_.empty())
            Fail("an entry with an empty name", start);
        if (name_.find('\0') != std::string::npos)
            Fail("a name holding a NUL byte", start);
        // The root may be a path such as "/srv/data". Below it a name has to be a single piece,
        // because TScanTree::FindFolder splits paths at each "/" and passes over ".".
        if (!root && (name_.find('/') != std::string::npos || name_ == "." || name_ == ".."))
            Fail("a name that is not a single file name (\"/\", \".\" or \"..\")", start);
        entry.Name = name_;
        // A link count above 1 is enough, even without hlnkc. Folders are left out because on many
        // file systems each subfolder adds to the count of its parent.
        entry.HardLinked = !folder && (hardLinkKey || entry.Links > 1);
        // gdu wrote a folder's whole total where its own size belongs until
        // it moved the totals to keys of their own; only its files that say
        // so are known to hold the folder's own sizes there.
        if (folder && gdu_ && !gduTotals)
            entry.ASize = entry.DSize = 0;
        // The sums serve only this check. As the sizes of the whole scan fit a Size, the total of
        // any one folder does too, so later additions over a subtree cannot overflow. It comes
        // after the zeroing above, or gdu's nested totals would be added once per level.
        if (__builtin_add_overflow(asum_, entry.ASize, &asum_) || __builtin_add_overflow(dsum_, entry.DSize, &dsum_))
            Fail("sizes that add up to more than a total can hold", start);
    }

    // Each turn of the loop handles one folder start or one separator, with the device stack
    // standing for the nesting. For [{a},{b},[{c}]] the sink gets BeginFolder a, File b,
    // BeginFolder c, EndFolder, EndFolder.
    void Tree()
    {
        std::vector<std::uint64_t> devices; // of the open folders
        TScanEntry entry;
        bool atFolder = true; // at the '[' of a folder
        for (;;) {
            if (atFolder) {
                in_.Get();
                SkipSpace();
                const int c = in_.Peek();
                if (c == '[')
                    Fail("a folder where a folder's info object should be");
                if (c != '{') {
                    if (c < 0)
                        Truncated();
                    Fail("expected a folder's info object ('{')");
                }
                // An empty stack means that this is the root: its device starts at 0 and its name
                // may be a path.
                Info(entry, devices.empty() ? 0 : devices.back(), true, devices.empty());
                sink_.BeginFolder(entry);
                // The entry's device is pushed after Info has read it, so a folder's own "dev"
                // holds for everything inside it.
                devices.push_back(entry.Device);
                atFolder = false;
            }
            SkipSpace();
            const std::uint64_t at = in_.Offset();
            const int c = in_.Get();
            if (c == ']') {
                sink_.EndFolder();
                devices.pop_back();
                if (devices.empty())
                    return;
                // The folder just closed is itself an entry of its parent, so the next byte must
                // again be a ',' or a ']'.
                continue;
            }
            if (c < 0)
                Truncated();
            if (c != ',')
                Fail(c == '}' ? "a '}' where a folder's ']' should be" : "expected ',' or ']' after an entry", at);
            SkipSpace();
            const int next = in_.Peek();
            if (next == '[') {
                atFolder = true;
            } else if (next == '{') {
                Info(entry, devices.back(), false, false);
                sink_.File(entry);
            } else if (next < 0) {
                Truncated();
            } else {
                Fail("expected a folder ('[') or a file ('{')");
            }
        }
    }

    TScanSink &sink_;
    TScanHeader header_;
    // Lives as long as the parser, so it still holds the name while Tree hands the entry to the
    // sink; the next Info overwrites it.
    std::string name_;
    bool gdu_ = false;
    Size asum_ = 0, dsum_ = 0;
};

} // namespace

TScanHeader TScanReader::Read(int fd, TScanSink &sink)
{
    // Declared outside the try block because the handler needs its offset.
    TInput input(fd);
    TParser parser(input, sink);
    try {
        return parser.Parse();
    } catch (const TScanMemoryLimit &e) {
        // Said where the file asked for too much.
        throw TScanError(e.what(), input.Offset());
    }
}

TScanHeader TScanReader::ReadFile(const std::string &path, TScanSink &sink)
{
    if (path == "-")
        return Read(STDIN_FILENO, sink);
    // O_CLOEXEC keeps the descriptor out of programs started while the scan loads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path);
    try {
        // Read leaves the descriptor open, so both the normal and the throwing way out close it.
        TScanHeader header = Read(fd, sink);
        ::close(fd);
        return header;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

TScanTree LoadScan(const std::string &path)
{
    TScanTree tree;
    // Has to come before the first entry, as a tree is unlimited until a budget is set.
    tree.SetMemoryBudget(ScanMemoryBudget());
    // A failed read throws past the local tree, so a partial one does not reach the caller.
    const TScanHeader header = TScanReader::ReadFile(path, tree);
    tree.MinorVersion = header.MinorVersion;
    tree.ProgramName = header.ProgramName;
    tree.ProgramVersion = header.ProgramVersion;
    tree.Timestamp = header.Timestamp;
    tree.Host = header.Host;
    return tree;
}
