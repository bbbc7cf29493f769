#pragma once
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
