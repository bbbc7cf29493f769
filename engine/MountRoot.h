#pragma once
#include <string>
#include <string_view>
#include <sys/stat.h>

// Attributes of the entry name in the folder at, links not followed (an
// empty name for at itself), and whether it is the root of a mount. A bind
// mount keeps the device of the file system it shows, so only the kernel's
// mount-root mark tells it from a plain folder; a kernel too old to give
// the mark (before 5.8) leaves mountRoot false, and the device alone tells.
bool StatMountAware(int at, const char *name, struct stat &st, bool &mountRoot) noexcept;

// The cache key of a filter's totals counted without crossing into other
// file systems: kept apart from the same filter's totals that cross. A
// filter never holds a line break, so no filter string can be this key.
std::string OneFileSystemKey(std::string_view filter);
