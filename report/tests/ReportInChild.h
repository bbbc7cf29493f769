#pragma once
#include <optional>
#include <string>
#include <vector>

struct TReportInChild {
    std::optional<int> status; // nothing when the run did not end by itself
    std::string out, err;
};

// Runs dirspan-report's whole run in a child of this process, with the
// environment entries ("NAME=value") set, standard output and error
// collected, and the first allocation after the history's rows start being
// gathered failing, as at a memory limit.
TReportInChild RunReportOutOfMemoryAtHistoryRows(const std::vector<std::string> &arguments,
                                                 const std::vector<std::string> &environment);
