#pragma once
#include "DuplicateSearch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The report's duplicate search over the files its walk gathered (a
// TDuplicateCandidates sink on it): the groups, with what could not be read
// named on standard error (through forStderr) and a progress line there
// while reading when it is a terminal. interrupted is asked while the
// search waits: true cancels it. error: why the folder could not be opened.
TDuplicateResult ReportDuplicateSearch(const std::string &folder, std::vector<TContentFile> files, unsigned threads,
                                       std::chrono::seconds stallTimeout, const std::function<bool()> &interrupted,
                                       const std::function<std::string(const std::string &)> &forStderr,
                                       std::string &error);
