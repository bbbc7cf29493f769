#include "TerminalLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TerminalStarter &CurrentStarter()
{
    static TerminalStarter starter = StartDetachedIn;
    return starter;
}

bool IsExecutableFile(const std::string &path)
{
    return ::access(path.c_str(), X_OK) == 0 && ::access(path.c_str(), F_OK) == 0 && [&] {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }();
}

// A program name looked up on the PATH as execvp(3) would; a name with a
// "/" is taken as it is.
std::string OnPath(const std::string &name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const char *path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', start), folders.size());
        std::string folder = folders.substr(start, colon - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        start = colon + 1;
    }
    return {};
}

} // namespace

std::string FindTerminal()
{
    for (const char *name : {"xdg-terminal-exec", "x-terminal-emulator"})
        if (std::string found = OnPath(name); !found.empty())
            return found;
    const char *chosen = std::getenv("TERMINAL");
    return chosen ? OnPath(chosen) : std::string();
}

TTerminalResult OpenTerminalIn(const std::string &folder, std::string &error)
{
    const std::string program = FindTerminal();
    if (program.empty())
        return TTerminalResult::NoTerminal;
    const TerminalStarter starter = CurrentStarter();
    return starter && starter(program, folder, error) ? TTerminalResult::Started : TTerminalResult::Failed;
}

bool StartDetachedIn(const std::string &program, const std::string &folder, std::string &error)
{
    // Everything the children need is made before fork(): after it, only
    // calls that are safe in a copy of a threaded process.
    std::vector<char *> argv{const_cast<char *>(program.c_str()), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // The grandchild runs the terminal on its own session; the child
        // ends at once, so no process of Dirspan's is left to reap.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        int failure = 0;
        if (::chdir(folder.c_str()) != 0)
            failure = errno;
        else
            ::execv(argv[0], argv.data());
        if (!failure)
            failure = errno;
        [[maybe_unused]] const ssize_t wrote = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; a failure writes its errno.
    int failure = 0;
    ssize_t got;
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

ScopedTerminalStarter::ScopedTerminalStarter(TerminalStarter starter)
    : previous_(std::exchange(CurrentStarter(), std::move(starter)))
{
}

ScopedTerminalStarter::~ScopedTerminalStarter()
{
    CurrentStarter() = std::move(previous_);
}
