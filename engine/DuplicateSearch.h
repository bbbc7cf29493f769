#pragma once
#include "ContentRead.h"
#include "DuplicateCandidates.h"
#include "Size.h"
#include "WalkPool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Copies of one content: two or more files (each with its own blocks: the
// names of one file are never copies of each other), oldest first.
struct TDuplicateGroup {
    Size Bytes = 0; // of each copy
    TContentHash Hash;
    std::vector<TContentFile> Copies;
    // What removing all but one would free.
    Size Reclaimable() const noexcept { return Copies.empty() ? 0 : Bytes * (Copies.size() - 1); }
};

// A file the search could not place in a group, and why.
struct TDuplicateNote {
    std::string Path; // relative to the folder searched
    TContentReadEnd Why = TContentReadEnd::Unreadable; // Unreadable or Changed
    int Error = 0; // an errno, for Unreadable; ETIMEDOUT when its file system stopped answering
};

// Bytes the search reads, and has read, for a progress bar: both grow as
// the sieve finds what it must read next.
struct TDuplicateProgress {
    std::atomic<std::uint64_t> ToRead{0};
    std::atomic<std::uint64_t> Read{0};
};

struct TDuplicateOptions {
    unsigned Threads = 2;     // readers; at least one (the caller's own thread when none can be made)
    // Each reader's buffer: small enough that the hash reads back from the
    // processor's cache what the read has just put there (a megabyte took
    // about a tenth more processor time).
    std::size_t BufferBytes = 64 << 10;
    std::chrono::milliseconds StallTimeout{10'000}; // no byte read for this long: the files under way are given up
    TThreadFactory ThreadFactory; // seam; empty for std::thread
    // Called on the caller's thread about every 50 ms while it waits for
    // the readers: to show progress, or to set cancel.
    std::function<void()> Waiting;
};

struct TDuplicateResult {
    std::vector<TDuplicateGroup> Groups; // the most reclaimable first
    std::vector<TDuplicateNote> Notes;   // in path order
    bool Cancelled = false;
    Size Reclaimable() const noexcept;
};

// The bytes read in the first look at a file: files that differ mostly
// differ here, and the rest of a file is read only when its head matches
// another's.
inline constexpr std::uint64_t kHeadBytes = 4096;

// Finds the copies among files below root (a descriptor of the folder the
// paths are relative to): first by size, then by a hash of each file's
// head, then by a hash of all of it. A file is read only when another of
// its size is left beside it; a file with several names is read once, and
// one of its names stands for it. Cancel stops at the next read.
TDuplicateResult FindDuplicates(int root, std::vector<TContentFile> files, const TDuplicateOptions &options,
                                TDuplicateProgress &progress, const std::atomic<bool> &cancel);
