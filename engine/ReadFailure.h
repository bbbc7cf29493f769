#pragma once
#include <cerrno>

// Failures that leave a total short. A folder gone since its parent was
// listed, or a link put in its place, simply holds nothing.
inline bool IsReadFailure(int error)
{
    return error != 0 && error != ENOENT && error != ENOTDIR && error != ELOOP;
}

// A folder listed as a folder that is now something else, or gone.
inline bool IsChange(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}
