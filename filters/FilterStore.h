#pragma once
#include "FilterFile.h"
#include "FilterFileLock.h"
#include "FilterLines.h"
#include "FilterLocation.h"

#include <string>

namespace FilterSet {

// What a save did.
struct TFilterSaveResult {
    bool Written = false;  // the file was written
    bool Merged = false;   // with filters that another window or program wrote since the load
    // For the user when something was not kept as it stood: the other
    // version moved to ".bak". Empty otherwise.
    std::string Notice;
};

// The filter file as one window holds it: read when the window opens,
// written when it closes, so that neither the close of a window that edited
// nothing nor the close of one that edited other filters undoes what another
// window or program has written to the file in the meantime.
class TFilterStore {
public:
    // `lockPatience`: how long a save waits for the save of another window
    // or program on the same file (TFilterFileLock).
    explicit TFilterStore(std::chrono::milliseconds lockPatience = DefaultLockPatience) : lockPatience_(lockPatience) {}

    // Reads the place's file, or its default list while the file does not
    // exist. A failure throws FilterFileError; a later save of an edited
    // list then keeps what is on disk as ".bak" rather than write over it.
    FilterLines Load(const TFilterPlace &place);

    // Writes `lines` when they differ from the list loaded. When the file
    // has changed on disk since, the two are merged by filter name: this
    // window's edits (added, changed and removed filters) win for the
    // filters it edited, every other filter is taken as the disk has it.
    // Where they cannot be merged, or where the other side changed a filter
    // this window edited too, the version on disk is kept as ".bak" and the
    // result says so. The file keeps the line ends it has (CR LF for a new
    // one). The file's lock is held from the read to the write, so that
    // windows that close together each merge what the other wrote. A
    // failure throws FilterFileError and leaves the store as it was, so that
    // the next save tries again.
    TFilterSaveResult Save(const FilterLines &lines);

private:
    std::chrono::milliseconds lockPatience_;
    TFilterPlace place_;
    FilterLines loaded_;     // the list this window started from
    bool existed_ = false;   // place_.File existed at the load
    bool intact_ = false;    // the load took in all of what was there
    std::string lineEnd_;    // of what was loaded
};

} // namespace FilterSet
