/*
 * Writes entries as a version 1 ncdu JSON scan through a fixed-size buffer. The constructor opens
 * the outer array and writes the metadata; after that each entry puts the comma before itself, so
 * no call needs to know what follows. BeginFolder and EndFolder must pair up around one root.
 * Finish has to come last: it closes the array and writes out what is still buffered, which the
 * destructor does not do.
 */
#include "ScanWriter.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kWriteBufferSize = 256 * 1024;

// Used for the metadata strings. Control bytes are dropped here, while Info escapes them because a
// name has to come back unchanged.
std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + '"';
}

} // namespace

TScanWriter::TScanWriter(int fd, const std::string &programName, const std::string &programVersion,
                         std::int64_t timestamp, const std::string &host)
    : fd_(fd), buffer_(kWriteBufferSize)
{
    Put("[1,2,{\"progname\":");
    Put(Quoted(programName).c_str());
    Put(",\"progver\":");
    Put(Quoted(programVersion).c_str());
    Put(",\"timestamp\":");
    // Number takes an unsigned value, so a negative time would come out as a huge one; it is
    // written as 0.
    Number(static_cast<std::uint64_t>(timestamp < 0 ? 0 : timestamp));
    if (!host.empty()) {
        Put(",\"hostname\":");
        Put(Quoted(host).c_str());
    }
    Put('}');
}

TScanWriter::~TScanWriter() = default;

void TScanWriter::Put(const char *text, std::size_t n)
{
    while (n) {
        // Flushing a full buffer first means that take is at least 1, so the loop moves on, and a
        // text longer than the buffer goes out in pieces.
        if (used_ == buffer_.size())
            Flush();
        const std::size_t take = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, text, take);
        used_ += take;
        text += take;
        n -= take;
    }
}

void TScanWriter::Put(const char *text)
{
    Put(text, std::strlen(text));
}

void TScanWriter::Number(std::uint64_t value)
{
    // A 64-bit value has at most 20 digits, so to_chars cannot run out of room and its error code
    // needs no check.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Put(digits, static_cast<std::size_t>(result.ptr - digits));
}

void TScanWriter::Flush()
{
    const char *p = buffer_.data();
    std::size_t left = used_;
    // write may take fewer bytes than it is given, so the loop goes on after those it took. A call
    // interrupted by a signal is repeated with the same bytes.
    while (left) {
        const ssize_t wrote = ::write(fd_, p, left);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "cannot write the scan");
        }
        p += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    used_ = 0;
}

void TScanWriter::Info(const TScanEntry &entry)
{
    static const char kHex[] = "0123456789abcdef";
    Put("{\"name\":\"");
    // Bytes from 0x80 up are written raw, so a name that is not UTF-8 keeps its exact bytes.
    const char *p = entry.Name.data();
    const char *end = p + entry.Name.size();
    while (p < end) {
        // Runs of plain bytes go in one copy.
        const char *run = p;
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        Put(run, static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': Put("\\\"", 2); break;
        case '\\': Put("\\\\", 2); break;
        case '\n': Put("\\n", 2); break;
        case '\t': Put("\\t", 2); break;
        case '\r': Put("\\r", 2); break;
        case '\b': Put("\\b", 2); break;
        case '\f': Put("\\f", 2); break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            Put(escape, 6);
        }
        }
    }
    Put('"');
    if (entry.ASize > 0) {
        Put(",\"asize\":");
        Number(static_cast<std::uint64_t>(entry.ASize));
    }
    if (entry.DSize > 0) {
        Put(",\"dsize\":");
        Number(static_cast<std::uint64_t>(entry.DSize));
    }
    // The top of the stack is the parent's device, which the reader passes down when the key is
    // missing. The root has no parent and so states its own.
    if (devices_.empty() || devices_.back() != entry.Device) {
        Put(",\"dev\":");
        Number(entry.Device);
    }
    // Inodes serve to recognise the same file under several names, so they are written for hard
    // links only.
    if (!entry.Folder && (entry.HardLinked || entry.Links > 1)) {
        Put(",\"ino\":");
        Number(entry.Inode);
        Put(",\"hlnkc\":true,\"nlink\":");
        Number(entry.Links);
    }
    if (entry.ReadError)
        Put(",\"read_error\":true");
    switch (entry.Excluded) {
    case TScanExcluded::None: break;
    case TScanExcluded::Pattern: Put(",\"excluded\":\"pattern\""); break;
    case TScanExcluded::OtherFs: Put(",\"excluded\":\"otherfs\""); break;
    case TScanExcluded::KernelFs: Put(",\"excluded\":\"kernfs\""); break;
    case TScanExcluded::FirmLink: Put(",\"excluded\":\"frmlnk\""); break;
    }
    if (entry.NotRegular && !entry.Folder)
        Put(",\"notreg\":true");
    Put('}');
}

void TScanWriter::BeginFolder(const TScanEntry &folder)
{
    Put(",\n[", 3);
    Info(folder);
    // Pushed only after Info, which still needs the parent's device on top.
    devices_.push_back(folder.Device);
}

void TScanWriter::File(const TScanEntry &file)
{
    Put(",\n", 2);
    Info(file);
}

void TScanWriter::EndFolder()
{
    Put(']');
    devices_.pop_back();
}

void TScanWriter::Finish()
{
    Put("]\n", 2);
    // A write error in the remaining bytes, from a full disk for instance, is thrown from here.
    Flush();
}
