// --tsv and --null on a terminal: a name that holds escape sequences (one
// that sets the window title, one that clears the screen) or an invisible
// character reaches the terminal escaped, as in the text form; through a
// pipe the records keep the names' bytes, as scripts expect.
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

struct TOutput {
    bool started = false;
    int status = -1;
    std::string out;
};

// Runs dirspan-report with its standard output on a new pseudo-terminal, in
// raw mode so that the bytes read are the bytes written, or on a pipe.
// Standard input and standard error are /dev/null.
TOutput RunReport(const std::vector<std::string> &arguments, bool onTerminal)
{
    TOutput result;
    int reader = -1, writer = -1;
    if (onTerminal) {
        struct termios raw {};
        cfmakeraw(&raw);
        if (openpty(&reader, &writer, nullptr, &raw, nullptr) != 0)
            return result;
    } else {
        int fds[2];
        if (pipe(fds) != 0)
            return result;
        reader = fds[0];
        writer = fds[1];
    }
    std::vector<std::string> args{DIRSPAN_REPORT};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings{"LC_ALL=C"};
    for (char **e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("LC_") && !std::string_view(*e).starts_with("LANG"))
            envStrings.emplace_back(*e);
    std::vector<char *> env;
    for (std::string &e : envStrings)
        env.push_back(e.data());
    env.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(nothing, 2) < 0 || dup2(writer, 1) < 0)
            _exit(127);
        close(nothing);
        close(writer);
        close(reader);
        execve(argv[0], argv.data(), env.data());
        _exit(127);
    }
    close(writer);
    if (pid < 0) {
        close(reader);
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(reader, buffer, sizeof buffer);
        if (got > 0)
            result.out.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // end of the pipe, or EIO once the terminal's last writer has gone
    }
    close(reader);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

bool HasControlBytes(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\0') || b == 0x7F;
    });
}

TEST(TerminalRecords, NamesReachATerminalEscapedInEveryFormAndAPipeAsTheyAre)
{
    TempTree tree;
    const std::string title = "title\x1b]0;pwned\x07", clear = "clear\x1b[2J", bidi = "bidi\xE2\x80\xAEgpj.exe",
                      soft = "soft\xC2\xADhyphen";
    tree.File(title + "/a.\x1b[2J", 4096);
    tree.File(clear + "/b", 3072);
    tree.File(bidi + "/c", 2048);
    tree.File(soft + "/d", 1024);
    const std::string root = tree.Root() + "/";

    const std::vector<std::vector<std::string>> forms{
        {"--tsv"}, {"--null"}, {"--tsv", "--largest", "10"}, {"--tsv", "--types"}, {"--null", "--types"}};
    for (const auto &form : forms) {
        std::vector<std::string> arguments{tree.Root(), "--no-history"};
        arguments.insert(arguments.end(), form.begin(), form.end());
        const TOutput shown = RunReport(arguments, true);
        if (!shown.started)
            GTEST_SKIP() << "no pseudo-terminal here (openpty)";
        const std::string what = form[0] + (form.size() > 1 ? " " + form[1] : std::string());
        EXPECT_EQ(shown.status, 0) << what;
        EXPECT_FALSE(HasControlBytes(shown.out)) << what << ": " << shown.out;
        EXPECT_EQ(shown.out.find("\xE2\x80\xAE"), std::string::npos) << what << ": " << shown.out;
        EXPECT_EQ(shown.out.find("\xC2\xAD"), std::string::npos) << what << ": " << shown.out;
        if (form.size() == 1) {
            const char end = form[0] == "--null" ? '\0' : '\n';
            for (const std::string &line : {"4096\t" + root + "title\\033]0;pwned\\007" + end,
                                            "3072\t" + root + "clear\\033[2J" + end,
                                            "2048\t" + root + "bidi\\342\\200\\256gpj.exe" + end,
                                            "1024\t" + root + "soft\\302\\255hyphen" + end})
                EXPECT_NE(shown.out.find(line), std::string::npos) << what << ": " << line;
        }
    }
    const TOutput types = RunReport({tree.Root(), "--no-history", "--tsv", "--types"}, true);
    EXPECT_NE(types.out.find("4096\t1\t\\033[2j\n"), std::string::npos) << types.out;

    // Through a pipe the records are what they were.
    const TOutput piped = RunReport({tree.Root(), "--no-history", "--tsv"}, false);
    EXPECT_EQ(piped.status, 0);
    EXPECT_NE(piped.out.find("4096\t" + root + title + "\n"), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("3072\t" + root + clear + "\n"), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("2048\t" + root + bidi + "\n"), std::string::npos) << piped.out;
    const TOutput pipedNull = RunReport({tree.Root(), "--no-history", "--null"}, false);
    EXPECT_NE(pipedNull.out.find("4096\t" + root + title + '\0'), std::string::npos);
}

} // namespace
