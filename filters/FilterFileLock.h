#pragma once
#include <chrono>
#include <string>

namespace FilterSet {

// How long a save waits for another window's save of the same file. A save
// holds the lock for a read, a merge and a write: milliseconds, unless the
// holder is stopped or its disk hangs.
inline constexpr std::chrono::milliseconds DefaultLockPatience{5000};

// An advisory lock (flock) that keeps the saves of several windows and
// programs on one filter file from overlapping, so that each reads, merges
// and writes the file while no other does, and no window's edit is written
// over by a window that read the file before it.
//
// It is taken on "<file>.lock" beside the file, made when missing and left
// there for the next save (removing it would let two savers lock two
// different files). Where no lock file can be made or opened (a read-only
// folder, a lock file of someone else's that this user cannot read), the
// folder itself is locked, which a read-only folder allows.
//
// The lock only keeps savers apart; it never stands in the way of a save:
// when neither can be locked, or another holder keeps it for longer than
// `patience`, the save goes on without it, since a lost save is worse than
// the rare overlap it risks.
class TFilterFileLock {
public:
    explicit TFilterFileLock(const std::string &file, std::chrono::milliseconds patience = DefaultLockPatience);
    ~TFilterFileLock();
    TFilterFileLock(const TFilterFileLock &) = delete;
    TFilterFileLock &operator=(const TFilterFileLock &) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The lock file of a filter file: `file` followed by ".lock".
std::string FilterLockPath(const std::string &file);

} // namespace FilterSet
