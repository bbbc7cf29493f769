/*
 * Runs the current gtest case a second time as an unprivileged user and carries the outcome back
 * into the case that asked. RerunAsNobody finds the program's own path, prepares an environment,
 * probes whether the other user can execute that path, and only then starts the program with a
 * filter naming the one test. Both the probe and the rerun go through RunAsNobody, which collects
 * the child's output and exit status.
 */
#include "AsNobody.h"

#include <gtest/gtest.h>

#include <climits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *kSetpriv = "/usr/bin/setpriv";

// Runs argv as nobody with the environment given; the exit status, or -1.
int RunAsNobody(const std::vector<std::string> &command, const std::vector<std::string> &environment,
                std::string &output)
{
    // The "--" ends setpriv's own options, so "-x" or "--gtest_filter" reaches the command.
    // Clearing the groups keeps root's supplementary groups from still granting access.
    std::vector<std::string> argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char *> args, env;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : environment)
        env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[4096];
    ssize_t got;
    // The output is drained before waitpid, since a child that fills the pipe would block and
    // never exit. The parent's write end must be closed by now, or read would never report the
    // end.
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TNobodyRun RerunAsNobody()
{
    // This also stops the recursion: the rerun child has user id 65534, gets GoOn here and runs
    // the test's body.
    if (::geteuid() != 0)
        return {};
    if (::access(kSetpriv, X_OK) != 0)
        return {TNobodyRun::Impossible, "root cannot become nobody here: no setpriv"};

    char self[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for it.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {TNobodyRun::Impossible, "cannot find the test program's own path"};
    self[length] = '\0';

    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("HOME=/nonexistent");

    std::string output;
    if (RunAsNobody({"/bin/test", "-x", self}, environment, output) != 0)
        return {TNobodyRun::Impossible,
                std::string("the user nobody cannot run the test program ") + self + " (a folder on its path is closed)"};

    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    output.clear();
    const int status = RunAsNobody({self, "--gtest_filter=" + name, "--gtest_brief=0"}, environment, output);
    EXPECT_EQ(status, 0) << "as nobody:\n" << output;
    // The child must have run the test, not skipped or missed it.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "as nobody:\n" << output;
    // Done is returned after a failed child too: the expectations above have already recorded the
    // failure in the calling test.
    return {TNobodyRun::Done, {}};
}
