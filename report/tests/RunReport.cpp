/*
 * Starts a program with exact argument bytes and a rebuilt environment, and hands back what it
 * printed together with its exit status. RunProgram takes the environment from ChildEnvironment,
 * ties the child's output to pipes, reads them to their end and waits for the child last. A run
 * that writes standard output to a named file leaves out empty; ReadAll can fetch such a file
 * afterwards. SplitLines cuts collected text into lines.
 */
#include "RunReport.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The child's environment: ours without locale settings, so that sizes are
// written as the tests expect, plus the entries asked for (LC_ALL=C unless
// one of them sets LC_ALL).
std::vector<std::string> ChildEnvironment(const std::vector<std::string> &extra)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        // An inherited XDG_STATE_HOME is dropped as well, so the child sees either the caller's
        // entry or the one added below, not two competing ones.
        if (entry.starts_with("LC_") || entry.starts_with("LANG=") || entry.starts_with("LANGUAGE=") ||
            entry.starts_with("LOCPATH=") || entry.starts_with("XDG_STATE_HOME="))
            continue;
        env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    // The report keeps its counts; the tests' go to a folder of their own.
    if (std::none_of(extra.begin(), extra.end(), [](const std::string &e) { return e.starts_with("XDG_STATE_HOME="); })) {
        // Static, so that the folder outlives this call: the child starts only after the function
        // has returned. Runs of one test process that name no state folder share it.
        static const TempTree state;
        env.push_back("XDG_STATE_HOME=" + state.Root());
    }
    if (std::none_of(extra.begin(), extra.end(), [](const std::string &e) { return e.starts_with("LC_ALL="); }))
        env.emplace_back("LC_ALL=C");
    return env;
}

// Runs a program with exact argument bytes (no shell) and collects its
// output. Standard input is /dev/null; SIGPIPE is at its default.
TResult RunProgram(const std::vector<std::string> &argv, const TRunOptions &run)
{
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);
    EXPECT_EQ(pipe(errPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (run.stdoutPath.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, run.stdoutPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // File actions run in the order they were added, so these closes must follow the dup2 calls
    // that copy the write ends to 1 and 2.
    for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Ignored signals stay ignored across exec, and the set of defaults takes effect only with
    // this flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings = ChildEnvironment(run.env);
    std::vector<char *> env;
    for (std::string &e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A read reports end of file only when no writer is left, so with the parent's own write ends
    // still open drain would never return.
    close(outPipe[1]);
    close(errPipe[1]);
    TResult result;
    auto drain = [](int fd, std::string &into) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        close(fd);
    };
    drain(outPipe[0], result.out); // outputs here are small enough not to block stderr
    drain(errPipe[0], result.err);
    int status = 0;
    // The status stays -1 both here and when a signal ended the child; err tells the two apart.
    if (spawned != 0)
        result.err = "cannot start " + argv[0];
    else if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, while empty lines inside are kept: "a\n\nb\n" gives "a",
    // "", "b", and empty text gives no lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
