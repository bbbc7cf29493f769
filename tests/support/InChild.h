#pragma once
#include <chrono>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs work in a child process and gives its exit status, or nothing when it
// has not ended after `limit` (it is then killed). For faults whose
// regression is a wait forever, such as opening a FIFO: the test then fails
// instead of hanging. The child ends with _exit, so nothing of the test
// program's state is torn down twice.
template <typename Work>
std::optional<int> ExitStatusInChild(Work work, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        int status = 125;
        try {
            status = work();
        } catch (...) {
            status = 126;
        }
        ::_exit(status);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}
