#pragma once
#include <functional>
#include <string>

// Opens the desktop's terminal in a folder: xdg-terminal-exec when it is on
// the PATH, else x-terminal-emulator (Debian's choice of terminal), else the
// program $TERMINAL names. The terminal starts in the folder, detached from
// Dirspan, with no command line of a shell in between.

// The terminal program's full path; empty when none is found.
std::string FindTerminal();

enum class TTerminalResult { Started, NoTerminal, Failed };

// Starts FindTerminal()'s program in the folder through the installed
// starter; error receives why a start failed.
TTerminalResult OpenTerminalIn(const std::string &folder, std::string &error);

// Starts program (a full path) with the folder as its working folder; false
// with error set when it could not be started.
using TerminalStarter = std::function<bool(const std::string &program, const std::string &folder, std::string &error)>;

// The real starter: a detached child that changes to the folder and runs
// the program.
bool StartDetachedIn(const std::string &program, const std::string &folder, std::string &error);

// Installs a starter for its own lifetime, so tests record what would have
// started instead of opening a terminal.
class ScopedTerminalStarter {
public:
    explicit ScopedTerminalStarter(TerminalStarter starter);
    ~ScopedTerminalStarter();
    ScopedTerminalStarter(const ScopedTerminalStarter &) = delete;
    ScopedTerminalStarter &operator=(const ScopedTerminalStarter &) = delete;

private:
    TerminalStarter previous_;
};
