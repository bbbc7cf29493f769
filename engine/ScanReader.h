#pragma once
#include "ScanEntry.h"
#include "ScanTree.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// A saved scan that cannot be read: what is wrong and where, as an offset
// into the scan's text (after decompression for a compressed file).
class TScanError : public std::runtime_error {
public:
    TScanError(const std::string &what, std::uint64_t offset);
    std::uint64_t Offset;
};

// What a scan says of itself.
struct TScanHeader {
    int MinorVersion = 0;
    std::string ProgramName, ProgramVersion;
    std::int64_t Timestamp = 0;
    std::string Host; // the machine scanned, when the file names it
};

// Reads a scan in ncdu's JSON export format (major version 1, minor 0 to 2
// and later additions; gdu's files too), plain or gzip-compressed, and
// feeds its entries to a sink as they are read. Parses bytes as they come,
// with a stack of its own instead of recursion, so neither the nesting
// depth nor the file's size is limited by anything but memory; names are
// kept as the bytes they stand for, whether written raw or as \u escapes.
// Throws TScanError on anything that is not a whole, sound scan, after the
// sink has had what came before: a caller that must not show half a tree
// keeps what it built only when no error came.
class TScanReader {
public:
    // Reads from an open descriptor, which stays open.
    static TScanHeader Read(int fd, TScanSink &sink);
    // Reads a file; "-" for standard input.
    static TScanHeader ReadFile(const std::string &path, TScanSink &sink);
};

// Loads a whole scan into a tree, or throws TScanError (or
// std::system_error when the file cannot be opened).
TScanTree LoadScan(const std::string &path);
