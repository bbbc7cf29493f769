#pragma once
#include <string>
#include <vector>

// Runs programs for the report's tests with exact argument bytes (no shell)
// and collects what they print.

struct TResult {
    int status = -1;
    std::string out, err;
};

// Each member has its own initialiser, so that a run names only what it
// changes ({.env = ...}) without GCC's -Wextra taking the rest for forgotten.
struct TRunOptions {
    std::vector<std::string> env{}; // "NAME=value" entries added to the child's
    std::string stdoutPath{};       // standard output opened on this file, not collected
};

// The child's environment: ours without locale settings, so that sizes are
// written as the tests expect, plus the entries asked for (LC_ALL=C unless
// one of them sets LC_ALL).
std::vector<std::string> ChildEnvironment(const std::vector<std::string> &extra);

// Standard input is /dev/null; SIGPIPE is at its default.
TResult RunProgram(const std::vector<std::string> &argv, const TRunOptions &run = {});

std::vector<std::string> SplitLines(const std::string &text);

// The whole of a file a child wrote; "" when there is none.
std::string ReadAll(const std::string &path);
