#pragma once
#include <string>

// How the last use of the count history went. A fault never stops a run:
// the caller shows the message once and goes on without history.
struct THistoryStatus {
    enum class TFault {
        None,
        Unavailable, // no place for it (no home folder, the folder cannot be made)
        Locked,      // another program held the database longer than we wait
        Corrupt,     // damaged: moved aside, a new one started
        ReadOnly,    // the file or its file system cannot be written
        Full,        // no space left
        Other,
    };
    TFault Fault = TFault::None;
    std::string Message; // for the status line; empty when all went well

    bool Ok() const noexcept { return Fault == TFault::None; }
};
