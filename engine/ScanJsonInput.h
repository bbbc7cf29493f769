#pragma once
// The bytes of a saved scan as the reader takes them in.
#include "ScanReader.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace ScanJson {

constexpr std::size_t kBufferSize = 256 * 1024;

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

} // namespace ScanJson
