#pragma once
#include <chrono>

// How long a folder may give no answer before it counts as not responding:
// a file system that hangs (a FUSE or network mount whose server is gone)
// then costs the user that folder, never a program that waits for ever.
inline constexpr std::chrono::milliseconds kStallTime{std::chrono::seconds(10)};
