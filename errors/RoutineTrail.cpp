#include "RoutineTrail.h"

namespace {
// Only the user-interface thread writes or reads the trail.
const char *g_routine = nullptr;
}

namespace Trail {

void Set(const char *routineName) noexcept { g_routine = routineName; }

std::string_view Get() noexcept { return g_routine ? std::string_view(g_routine) : std::string_view(); }

std::string Copy() { return std::string(Get()); }

void Clear() noexcept { g_routine = nullptr; }

} // namespace Trail
