#pragma once
#include "WalkPool.h"

#include <chrono>
#include <string>

// What a look at the folder a count starts from found.
enum class TFolderCheck { Folder, Missing, NotResponding };

// Whether path is a folder (as FolderExists says), asked on a thread of its
// own, made by factory (a plain std::thread without one), and waited for
// at most limit: a folder on a file system that does not answer (a hung
// FUSE or network mount) gives NotResponding instead of a caller that waits
// for ever. That thread is left to come back on its own, counted in
// TWalkPool::StuckWorkers until it does. A limit of 0 waits as long as the
// answer takes; so does a look for which no thread can be had.
TFolderCheck CheckFolder(const std::string &path, std::chrono::milliseconds limit,
                         const TThreadFactory &factory = {});
