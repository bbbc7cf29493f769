#pragma once
#include "DuplicateSearch.h"
#include "FileTables.h"

#include <functional>
#include <string>

// The report's groups of copies, in its three forms, the most reclaimable
// group first.
// Text: a line per group (the size of a copy, how many copies, what the
// extra copies take), its copies below it (relative to the folder, the one
// kept first: the oldest), then "Reclaimable: X".
// Tsv and Null: a record per copy, group number (from 1), bytes of a copy,
// full path; the copies of a group in the same order.
// shown: as for the other tables (FileTables.h).
std::string DuplicatesTable(const std::string &folder, const TDuplicateResult &result, TTableForm form,
                            const std::function<std::string(const std::string &)> &shown);
