/*
 * Runs one table of folder and path pairs through HoldsPath and HoldsPathBelow, so that each row
 * fixes both answers for the same pair. A path equal to its folder is held but is not below it.
 */
#include "PathHold.h"

#include <gtest/gtest.h>

namespace {

TEST(PathHold, HoldsNameByName)
{
    struct TCase {
        const char *Folder;
        const char *Path;
        bool Holds;
        bool Below;
    };
    // A name must match whole, up to a slash: "/a" holds "/a/b" but not "/ab". The empty folder
    // holds "/a" and the empty path, but not "a".
    const TCase cases[] = {
        {"/a", "/a", true, false},
        {"/a", "/a/b", true, true},
        {"/a", "/a/b/c", true, true},
        {"/a", "/ab", false, false},
        {"/a", "/ab/c", false, false},
        {"/a", "/", false, false},
        {"/a/b", "/a", false, false},
        {"/a", "/a/", true, true},  // named with a slash after it
        {"/a/", "/a/", true, false}, // cache keys end in a slash
        {"/a/", "/a/b/", true, true},
        {"/a/", "/ab/", false, false},
        {"/a/", "/a", false, false},
        {"/", "/", true, false},
        {"/", "/a", true, true},
        {"/", "/a/b", true, true},
        {"/", "", false, false},
        {"/", "a", false, false},
        {"", "", true, false},
        {"", "/a", true, true},
        {"", "a", false, false},
        {"/a", "", false, false},
        {"/my disk", "/my disk/x", true, true},
        {"/my disk", "/my diskette", false, false},
    };
    for (const TCase &c : cases) {
        // The quotes keep an empty folder or path visible in a failure message.
        EXPECT_EQ(HoldsPath(c.Folder, c.Path), c.Holds) << '"' << c.Folder << "\" \"" << c.Path << '"';
        EXPECT_EQ(HoldsPathBelow(c.Folder, c.Path), c.Below) << '"' << c.Folder << "\" \"" << c.Path << '"';
    }
}

} // namespace
