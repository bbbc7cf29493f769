#pragma once
#include "WalkPool.h"

#include <string>
#include <sys/types.h>

// How many worker threads a walk of the folder gets when the user chose
// none: one on a spinning disk, where parallel reads only make the heads
// seek, otherwise enough to keep several reads in flight.
unsigned DefaultWalkThreads(const std::string &folder);

// The number for a disk that does not spin, from the processor count.
unsigned WalkThreadsForCores(unsigned cores);

// Whether the device lies on a disk that says it spins. Virtio disks say so
// whatever backs them, so their word is not taken.
bool OnRotationalDisk(dev_t device);

// How many workers may be inside a folder at once, from how many may now,
// the fewest (one a core) and the most (every thread), given the share of
// the processors the process used lately (0 to 1). While the processors
// idle a good part of the time the walk waits on the disk, and more
// requests in flight keep it busier: the number doubles. Once they are
// busy all the time, more workers only take turns on the cores and keep the
// caller's thread waiting for one: it halves, down to the fewest.
unsigned WorkersInFlight(unsigned allowed, unsigned fewest, unsigned most, double processorShare);

// The pacing of a caller that handles events while it waits (a window):
// the rule's full count of workers, one a core inside folders while the
// processors are busy.
TWorkerPacing EventLoopPacing();
