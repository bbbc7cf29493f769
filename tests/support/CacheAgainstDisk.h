#pragma once
// For the tests of actions on the disk that bring the folder cache up to
// date from what they did: a tree counted under a filter that takes every
// file and one that takes some, the places the actions protect with the
// home folder inside the tree, and the check that every total the cache
// holds, and every count it answers, is the disk's.
#include "ActRefusal.h"
#include "AnalysisCount.h"
#include "FolderScanner.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <string>

inline const char *const kCachedFilters[] = {"*", "*.jpg"};

// Counts folder under each of kCachedFilters, so the cache holds each of
// its folders under both.
inline void CountUnderEachFilter(TFolderScanner &scanner, const std::string &folder)
{
    for (const char *filter : kCachedFilters) {
        TFolderCount count;
        CountFolder(scanner, folder, true, filter, count, {});
    }
}

// A scanner of one thread that has counted the whole tree.
inline void CountTheTree(TFolderScanner &scanner, const TempTree &tree)
{
    scanner.Threads = 1;
    CountUnderEachFilter(scanner, tree.Root());
}

// The places of this machine, but with the home folder the tree's "home".
inline TActPlaces PlacesWithHomeIn(const TempTree &tree)
{
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    return places;
}

// Each total the cache holds is the disk's, and so is every count of root
// it answers.
inline void ExpectTheCacheHoldsTheDisk(TFolderScanner &scanner, const std::string &root)
{
    for (const auto &[key, record] : scanner.FolderCache)
        for (const TDirspan::TFilterSize &total : record.FilterSizes) {
            SCOPED_TRACE(key + " under " + total.Filter);
            EXPECT_EQ(total.Value, OracleTotal(key.substr(0, key.size() - 1), total.Filter));
        }
    for (const char *filter : kCachedFilters) {
        SCOPED_TRACE(filter);
        TFolderCount count;
        CountFolder(scanner, root, true, filter, count, {});
        EXPECT_EQ(count.RunningTotal, OracleTotal(root, filter));
        for (const TFolderRow &row : count.Rows)
            EXPECT_EQ(row.Total, OracleTotal(row.Path, filter)) << row.Path;
    }
}
