#pragma once

// How long a test waits for the tree's listing threads, in milliseconds:
// long enough on a loaded machine; a passing test never waits this long.
inline constexpr int kPatience = 20000;
