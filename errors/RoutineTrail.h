#pragma once
#include <string>
#include <string_view>

// The name of the routine entered last, for the unexpected-error report.
// Routines store their own name on entry; nothing is restored on return, so
// the trail names the routine entered last, not necessarily the one that
// failed. Writes happen for every file of a walk, so a write only stores a
// pointer to the routine's name, which must be a string literal (or other
// text that outlives the program's use of the trail).
namespace Trail {

void Set(const char *routineName) noexcept;

// The text as it stands now; empty before the first write and after Clear.
std::string_view Get() noexcept;

// A copy, taken by the error report before anything can overwrite the trail.
std::string Copy();

// Released when the program ends.
void Clear() noexcept;

// Makes every later write from the calling thread a no-op. The engine's
// worker threads call it: they run the same matching routines as the
// window, but the trail speaks only for the user-interface thread.
void MuteThisThread() noexcept;

} // namespace Trail
