#include "ScanReader.h"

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
#include <zlib.h>

TScanError::TScanError(const std::string &what, std::uint64_t offset)
    : std::runtime_error(what + " at byte " + std::to_string(offset)), Offset(offset)
{
}

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr std::uint64_t kMaxVersion = 10000;
constexpr std::uint64_t kMaxSize = static_cast<std::uint64_t>(std::numeric_limits<Size>::max());
// The longest name taken: a whole path on Linux (PATH_MAX) is no longer, and
// a single name (NAME_MAX, 255 on every Linux file system) far shorter. The
// root's name is a path.
constexpr std::size_t kMaxName = 4096;
// Keys and the other strings kept are short in every scan written.
constexpr std::size_t kMaxText = 4096;
// Strings skipped are not kept at all.
constexpr std::size_t kDiscard = 0;

// The scan's bytes, decompressed when they are gzip data (zlib reads other
// data as it is), with the offset of each byte for the messages.
class TInput {
public:
    explicit TInput(int fd) : buffer_(new char[kBufferSize])
    {
        // zlib closes the descriptor it is given; the caller keeps its own.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            throw std::system_error(errno, std::generic_category(), "cannot read the scan");
        gz_ = ::gzdopen(own, "rb");
        if (!gz_) {
            ::close(own);
            throw std::system_error(ENOMEM, std::generic_category(), "cannot read the scan");
        }
        ::gzbuffer(gz_, kBufferSize);
    }
    ~TInput() { ::gzclose(gz_); }
    TInput(const TInput &) = delete;
    TInput &operator=(const TInput &) = delete;

    std::uint64_t Offset() const noexcept { return base_ + pos_; }
    // The next byte, or -1 at the end.
    int Peek()
    {
        if (pos_ == end_ && !Refill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int Get()
    {
        const int c = Peek();
        if (c >= 0)
            ++pos_;
        return c;
    }
    // The bytes ready without another read, for the caller to scan.
    const char *Data() const noexcept { return buffer_.get() + pos_; }
    std::size_t Ready() const noexcept { return end_ - pos_; }
    void Skip(std::size_t n) noexcept { pos_ += n; }

    bool Refill()
    {
        if (eof_)
            return false;
        base_ += end_;
        pos_ = end_ = 0;
        const int got = ::gzread(gz_, buffer_.get(), kBufferSize);
        if (got < 0 || (got == 0 && Failed())) {
            int error = 0;
            const char *message = ::gzerror(gz_, &error);
            throw TScanError(std::string("the compressed data is damaged (") + (message ? message : "zlib") + ")",
                             Offset());
        }
        if (got == 0) {
            eof_ = true;
            return false;
        }
        end_ = static_cast<std::size_t>(got);
        return true;
    }

private:
    bool Failed()
    {
        int error = 0;
        ::gzerror(gz_, &error);
        return error != Z_OK && error != Z_STREAM_END;
    }

    gzFile gz_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t base_ = 0;
    bool eof_ = false;
};

void AppendUtf8(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

class TParser {
public:
    TParser(TInput &in, TScanSink &sink) : in_(in), sink_(sink) {}

    TScanHeader Parse()
    {
        SkipSpace();
        if (in_.Peek() != '[')
            Fail("not an ncdu JSON scan: expected '['");
        in_.Get();
        SkipSpace();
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
        SkipSpace();
        if (in_.Peek() >= 0)
            Fail("text after the end of the scan");
        return header_;
    }

private:
    [[noreturn]] void Fail(const std::string &what) { throw TScanError(what, in_.Offset()); }
    [[noreturn]] void Fail(const std::string &what, std::uint64_t at) { throw TScanError(what, at); }
    [[noreturn]] void Truncated() { Fail("the scan ends before its last folder is closed (truncated?)"); }

    void SkipSpace()
    {
        for (;;) {
            if (!in_.Ready() && !in_.Refill())
                return;
            const char *p = in_.Data();
            const std::size_t n = in_.Ready();
            std::size_t i = 0;
            while (i < n && (p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t'))
                ++i;
            in_.Skip(i);
            if (i < n)
                return;
        }
    }

    void Expect(char c, const char *what)
    {
        SkipSpace();
        const int got = in_.Peek();
        if (got < 0)
            Truncated();
        if (got != c)
            Fail(what);
        in_.Get();
    }

    // A whole number without sign, fraction or exponent, at most max.
    std::uint64_t Unsigned(std::uint64_t max, const char *what)
    {
        const std::uint64_t at = in_.Offset();
        int c = in_.Peek();
        if (c == '-')
            Fail(std::string(what) + " is negative", at);
        if (c < '0' || c > '9') {
            if (c < 0)
                Truncated();
            Fail(std::string("expected a number for ") + what, at);
        }
        std::uint64_t value = 0;
        bool over = false;
        while ((c = in_.Peek()) >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (value > (max - digit) / 10)
                over = true;
            else
                value = value * 10 + digit;
            in_.Get();
        }
        if (c == '.' || c == 'e' || c == 'E')
            Fail(std::string(what) + " is not a whole number", at);
        if (over)
            Fail(std::string(what) + " is out of range", at);
        return value;
    }

    std::uint64_t Version(const char *what)
    {
        const int c = in_.Peek();
        if (c < '0' || c > '9') {
            if (c < 0)
                Truncated();
            Fail(what);
        }
        const std::uint64_t at = in_.Offset();
        const std::uint64_t version = Unsigned(std::numeric_limits<std::uint64_t>::max(), "the version");
        if (version > kMaxVersion)
            Fail("the format version is out of range", at);
        return version;
    }

    bool Boolean(const char *what)
    {
        const std::uint64_t at = in_.Offset();
        const char *word = in_.Peek() == 't' ? "true" : "false";
        for (const char *w = word; *w; ++w) {
            const int c = in_.Get();
            if (c < 0)
                Truncated();
            if (c != *w)
                Fail(std::string("expected true or false for ") + what, at);
        }
        return word[0] == 't';
    }

    // A JSON string's bytes: escapes decoded (UTF-16 pairs joined, a lone
    // surrogate kept in the same three-byte form), other bytes as they are.
    // One longer than limit bytes is refused, naming what it is, at the
    // offset where it starts; with kDiscard it is read and thrown away.
    void String(std::string &out, std::size_t limit = kMaxText, const char *what = "a string")
    {
        out.clear();
        const std::uint64_t start = in_.Offset();
        if (in_.Peek() != '"') {
            if (in_.Peek() < 0)
                Truncated();
            Fail("expected a string");
        }
        in_.Get();
        for (;;) {
            if (limit == kDiscard)
                out.clear();
            else if (out.size() > limit)
                Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes", start);
            if (!in_.Ready() && !in_.Refill())
                Truncated();
            const char *p = in_.Data();
            const std::size_t n = in_.Ready();
            std::size_t i = 0;
            while (i < n && p[i] != '"' && p[i] != '\\')
                ++i;
            out.append(p, limit == kDiscard ? 0 : std::min(i, limit + 1 - out.size()));
            if (limit != kDiscard && out.size() > limit)
                Fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes", start);
            in_.Skip(i);
            if (i == n)
                continue;
            if (p[i] == '"') {
                in_.Skip(1);
                return;
            }
            const std::uint64_t at = in_.Offset();
            in_.Skip(1);
            const int e = in_.Get();
            if (e != 'u') {
                SimpleEscape(e, out, at);
                continue;
            }
            std::uint32_t cp = Hex4(at);
            if (cp >= 0xD800 && cp < 0xDC00 && in_.Peek() == '\\') {
                in_.Get();
                const int e2 = in_.Get();
                if (e2 != 'u') {
                    // Not a pair: the backslash starts an escape of its own.
                    AppendUtf8(out, cp);
                    SimpleEscape(e2, out, at);
                    continue;
                }
                const std::uint32_t low = Hex4(at);
                if (low >= 0xDC00 && low < 0xE000) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    AppendUtf8(out, cp);
                    cp = low;
                }
            }
            AppendUtf8(out, cp);
        }
    }

    void SimpleEscape(int e, std::string &out, std::uint64_t at)
    {
        switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case -1: Truncated();
        default: Fail("unknown escape in a string", at);
        }
    }

    std::uint32_t Hex4(std::uint64_t at)
    {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int c = in_.Get();
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else if (c < 0)
                Truncated();
            else
                Fail("bad \\u escape in a string", at);
        }
        return v;
    }

    // Any JSON value, nested as deep as it is, without recursion.
    void SkipValue()
    {
        std::vector<char> closers;
        for (;;) {
            SkipSpace();
            const std::uint64_t at = in_.Offset();
            const int c = in_.Peek();
            if (c < 0)
                Truncated();
            if (c == '"') {
                String(scratch_, kDiscard);
            } else if (c == '{' || c == '[') {
                in_.Get();
                closers.push_back(c == '{' ? '}' : ']');
                SkipSpace();
                if (in_.Peek() == closers.back()) {
                    in_.Get();
                    closers.pop_back();
                } else if (c == '{') {
                    ObjectKey();
                    continue;
                } else {
                    continue;
                }
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                in_.Get();
                SkipFraction();
            } else if (c == 't' || c == 'f' || c == 'n') {
                const char *word = c == 't' ? "true" : c == 'f' ? "false" : "null";
                for (const char *w = word; *w; ++w)
                    if (in_.Get() != *w)
                        Fail("not JSON: unknown word", at);
            } else {
                Fail("not JSON: unexpected character", at);
            }
            // After a value: a separator, a closer, or the end.
            for (;;) {
                if (closers.empty())
                    return;
                SkipSpace();
                const std::uint64_t sep = in_.Offset();
                const int s = in_.Get();
                if (s < 0)
                    Truncated();
                if (s == closers.back()) {
                    closers.pop_back();
                    continue;
                }
                if (s != ',')
                    Fail(std::string("expected ',' or '") + closers.back() + "'", sep);
                if (closers.back() == '}') {
                    SkipSpace();
                    ObjectKey();
                }
                break;
            }
        }
    }

    // A key and its colon.
    void ObjectKey()
    {
        String(key_, kMaxText, "a key");
        Expect(':', "expected ':' after a key");
        SkipSpace();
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
            if (c != ',')
                Fail("expected ',' or '}' in the metadata", in_.Offset() - 1);
        }
    }

    // The rest of a number: digits, fraction and exponent.
    void SkipFraction()
    {
        int c;
        while ((c = in_.Peek()) == '.' || (c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '+' || c == '-')
            in_.Get();
    }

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
        const std::uint64_t start = in_.Offset();
        in_.Get();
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
                if (in_.Peek() == '"') {
                    String(scratch_);
                    entry.Excluded = ExcludedKind(scratch_);
                } else {
                    SkipValue();
                }
            } else if (k == "gdu_asize" || k == "gdu_dsize") {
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
        if (!root && (name_.find('/') != std::string::npos || name_ == "." || name_ == ".."))
            Fail("a name that is not a single file name (\"/\", \".\" or \"..\")", start);
        entry.Name = name_;
        entry.HardLinked = !folder && (hardLinkKey || entry.Links > 1);
        // gdu wrote a folder's whole total where its own size belongs until
        // it moved the totals to keys of their own; only its files that say
        // so are known to hold the folder's own sizes there.
        if (folder && gdu_ && !gduTotals)
            entry.ASize = entry.DSize = 0;
        if (__builtin_add_overflow(asum_, entry.ASize, &asum_) || __builtin_add_overflow(dsum_, entry.DSize, &dsum_))
            Fail("sizes that add up to more than a total can hold", start);
    }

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
                Info(entry, devices.empty() ? 0 : devices.back(), true, devices.empty());
                sink_.BeginFolder(entry);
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

    TInput &in_;
    TScanSink &sink_;
    TScanHeader header_;
    std::string key_, name_, scratch_;
    bool gdu_ = false;
    Size asum_ = 0, dsum_ = 0;
};

} // namespace

TScanHeader TScanReader::Read(int fd, TScanSink &sink)
{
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), path);
    try {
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
    tree.SetMemoryBudget(ScanMemoryBudget());
    const TScanHeader header = TScanReader::ReadFile(path, tree);
    tree.MinorVersion = header.MinorVersion;
    tree.ProgramName = header.ProgramName;
    tree.ProgramVersion = header.ProgramVersion;
    tree.Timestamp = header.Timestamp;
    tree.Host = header.Host;
    return tree;
}
