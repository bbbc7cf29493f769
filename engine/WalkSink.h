#pragma once
#include "Dirspan.h"
#include "Size.h"

#include <string>

// What a walk tells those that listen to it besides the counter: another
// capability is one more sink on the same walk, never a walk of its own.
// Called on the walk's workers, several at a time, and possibly after the
// caller has stopped waiting (a worker stuck in a file system that does not
// answer comes back late): a sink locks what it shares and ignores what
// arrives once it has been told the run is over.
class TWalkSink {
public:
    virtual ~TWalkSink() = default;

    // A folder below the run's subfolders whose whole subtree was counted.
    // path is the run's own spelling, ending in "/"; folders too deep to
    // keep a path for (a chain thousands deep) are not told.
    virtual void FolderCounted(const std::string &path, Size total, const TUnreadable &unreadable) = 0;
};
