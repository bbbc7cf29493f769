#include "RoutineTrail.h"

namespace {
// Only the user-interface thread writes or reads the trail.
const char *g_routine = nullptr;
thread_local bool t_muted = false;
}

namespace Trail {

void Set(const char *routineName) noexcept
{
    if (!t_muted)
        g_routine = routineName;
}

std::string_view Get() noexcept { return g_routine ? std::string_view(g_routine) : std::string_view(); }

std::string Copy() { return std::string(Get()); }

void Clear() noexcept { g_routine = nullptr; }

void MuteThisThread() noexcept { t_muted = true; }

} // namespace Trail
