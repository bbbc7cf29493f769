#pragma once
#include "DuplicateSearch.h"

#include <cstddef>
#include <string>
#include <vector>

// What the copies of a search take in each folder: the copies beyond the
// one kept of each group, counted in the folder that holds them and in
// every folder above it up to the folder searched.
struct TReclaimableFolder {
    std::string Path; // relative to the folder searched: "" for it, else "a/b"
    Size Bytes = 0;   // what its extra copies take, below it included
    std::size_t Copies = 0; // how many extra copies lie in it or below
};

// One entry per folder that holds an extra copy at some depth (the folder
// searched first), each folder before those below it, siblings the most
// reclaimable first and of equal bytes by name. kept: the copy kept of each
// group, by its index in Copies (0, the oldest, for a group not given).
std::vector<TReclaimableFolder> ReclaimableFolders(const TDuplicateResult &result,
                                                   const std::vector<std::size_t> &kept);

// The groups that have an extra copy in the folder (relative; "" for the
// folder searched) or below it, by their index in result.Groups, in the
// result's order.
std::vector<std::size_t> GroupsIn(const TDuplicateResult &result, const std::vector<std::size_t> &kept,
                                  const std::string &folder);
