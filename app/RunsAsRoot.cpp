/*
 * Answers from an override while one is set, otherwise from the effective user id, asked anew each
 * call.
 */
#include "RunsAsRoot.h"

#include <QCoreApplication>

#include <unistd.h>
#include <utility>

namespace {

// Empty: ask the system.
std::optional<bool> &Said()
{
    static std::optional<bool> said;
    return said;
}

} // namespace

bool RunsAsRoot()
{
    // Tests whether an answer is set, not its value: a said false returns here without asking the
    // system.
    if (const std::optional<bool> &said = Said())
        return *said;
    return ::geteuid() == 0;
}

QString RunsAsRootWarning()
{
    return QCoreApplication::translate("RunsAsRoot",
                                       "Dirspan runs as root: it reaches files that no user's own account could "
                                       "touch, system files among them.");
}

ScopedRunsAsRoot::ScopedRunsAsRoot(bool root) : previous_(std::exchange(Said(), root)) {}

ScopedRunsAsRoot::~ScopedRunsAsRoot()
{
    Said() = previous_;
}
