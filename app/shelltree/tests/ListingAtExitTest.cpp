// The folder tree lists folders on threads it never joins. The program's
// exit must not crash under a listing that is still decoding and sorting
// names with Qt's collation, which the exit tears down.
#include "SubfolderListing.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

TEST(ListingAtExit, TheProgramEndsCleanlyWhileListingsAreSorting)
{
    TempTree tree;
    for (int i = 0; i < 3000; ++i)
        tree.Folder("folder " + std::to_string(i * 7919 % 3000));
    const std::string root = tree.Root();
    EXPECT_EXIT(
        {
            // A crash here may leave a sanitizer's report waiting on its own
            // leak check for good: fail rather than hang.
            alarm(60);
            for (int i = 0; i < 16; ++i)
                std::thread([root] { ListSubfolders(root); }).detach();
            usleep(20'000); // some are sorting now
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
