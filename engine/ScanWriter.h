#pragma once
#include "ScanEntry.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes a scan in ncdu's JSON export format (version 1.2) as its entries
// are fed, so that nothing but the open folders' devices is held: both
// sizes where they are not 0 (a folder's own, never its contents'), the
// device only where it differs from the parent folder's, inode, link count
// and the hard-link mark for files of several names, read errors, kernel
// file systems left out, and which entries are not regular files. Names are
// written as their bytes: quotes, backslashes and control characters
// escaped, everything else (bytes that are not UTF-8 included) as it is,
// as ncdu writes them.
//
// Throws std::system_error when the output cannot be written.
class TScanWriter : public TScanSink {
public:
    // fd stays open; Finish flushes but does not close it. The host, when
    // given, goes into the metadata as "hostname", which other readers skip.
    TScanWriter(int fd, const std::string &programName, const std::string &programVersion, std::int64_t timestamp,
                const std::string &host = {});
    ~TScanWriter() override;
    TScanWriter(const TScanWriter &) = delete;
    TScanWriter &operator=(const TScanWriter &) = delete;

    void BeginFolder(const TScanEntry &folder) override;
    void File(const TScanEntry &file) override;
    void EndFolder() override;
    // Closes the top-level array after the root folder ended, and flushes.
    void Finish();

private:
    void Info(const TScanEntry &entry);
    void Put(char c)
    {
        if (used_ == buffer_.size())
            Flush();
        buffer_[used_++] = c;
    }
    void Put(const char *text, std::size_t n);
    void Put(const char *text);
    void Number(std::uint64_t value);
    void Flush();

    int fd_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::vector<std::uint64_t> devices_; // of the open folders
};
