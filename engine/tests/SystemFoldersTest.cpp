// The system's own folders and the other users' homes are refused, told by
// device and inode, and so is every folder that holds one of them.
#include "ActRefusal.h"
#include "FolderCapture.h"
#include "FolderIdentity.h"
#include "RemoveTree.h"
#include "TempTree.h"
#include "Trash.h"

#include <gtest/gtest.h>

namespace {

struct TFolderCase {
    const char *Folder;
    const char *Refused; // the whole message, with <root> for the tree; nullptr: allowed
};

TEST(SystemFolders, SystemFoldersAndOtherUsersHomesAreRefusedByIdentity)
{
    TempTree tree;
    tree.Folder("home/.local/share");
    tree.File("sys/usr/bin/tool", 10);
    tree.Link("usr/bin", "sys/bin"); // as /bin -> usr/bin
    tree.File("sys/etc/passwd", 10);
    tree.File("sys/usr/share/doc/readme", 10);
    tree.File("users/alice/notes", 10);
    tree.File("users/alice/sub/more", 10);
    tree.File("users/alice-data/x", 10);
    tree.File("free/x", 10);
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    places.DataHome = tree.Path("home/.local/share");
    places.SystemFolders = {tree.Path("sys/bin"), tree.Path("sys/etc")};
    places.OtherHomes = {tree.Path("users/alice")};

    const std::string system = "This is a folder of the system itself, which it needs to run.";
    const std::string home = "This is the home folder of another user.";
    const TFolderCase cases[] = {
        {"sys/usr/bin", system.c_str()}, // reached through the link
        {"sys/etc", system.c_str()},
        {"sys/usr", "This folder holds <root>/sys/bin, a folder of the system itself, which it needs to run."},
        {"sys", "This folder holds <root>/sys/bin, a folder of the system itself, which it needs to run."},
        {"users/alice", home.c_str()},
        {"users", "This folder holds <root>/users/alice, the home folder of another user."},
        {"sys/usr/share/doc", nullptr}, // inside a system folder: the user's to judge
        {"users/alice/sub", nullptr},
        {"users/alice-data", nullptr},
        {"free", nullptr},
    };
    for (const TFolderCase &c : cases) {
        SCOPED_TRACE(c.Folder);
        const TFolderIdentity folder = Capture(tree.Path(c.Folder));
        const std::string why = WhyNotActOn(folder, places);
        if (!c.Refused) {
            EXPECT_EQ(why, "");
            continue;
        }
        std::string expected = c.Refused;
        if (const std::size_t at = expected.find("<root>"); at != std::string::npos)
            expected.replace(at, 6, tree.Root());
        EXPECT_EQ(why, expected);
        EXPECT_FALSE(MoveToTrash(folder, places).Done);
        EXPECT_EQ(RemoveTree(folder, places).Refusal, expected);
        EXPECT_TRUE(Exists(tree.Path(c.Folder)));
    }
    EXPECT_TRUE(Exists(tree.Path("sys/usr/bin/tool")));
    EXPECT_TRUE(Exists(tree.Path("users/alice/notes")));
}

// Only looked at, never acted on: these are the machine's own.
TEST(SystemFolders, TheMachinesOwnSystemFoldersAreRefused)
{
    const TActPlaces places = CurrentActPlaces();
    for (const char *path : {"/etc", "/usr", "/usr/lib", "/usr/bin", "/var", "/var/lib", "/boot", "/home", "/tmp"}) {
        SCOPED_TRACE(path);
        TFolderIdentity folder;
        std::string why;
        if (!CaptureFolderIdentity(path, folder, why))
            continue; // not on this system
        EXPECT_EQ(WhyNotActOn(folder, places).rfind("This is a folder of the system itself", 0), 0u)
            << WhyNotActOn(folder, places);
    }
    for (const std::string &home : places.OtherHomes) {
        SCOPED_TRACE(home);
        EXPECT_NE(home, "/");
        EXPECT_TRUE(Exists(home));
    }
}

} // namespace
