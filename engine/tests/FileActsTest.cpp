// Moving single files to the trash and deleting them, with the checks that
// folders get.
#include "ActRefusal.h"
#include "FileRemoval.h"
#include "FolderIdentity.h"
#include "TempTree.h"
#include "Trash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Gives file acts a home inside the tree and a clock that stands still. With DataHome set, trashed
// files land in home/.local/share/Trash, where the test looks for them.
TActPlaces PlacesForFileActs(const TempTree &tree)
{
    tree.Folder("home/.local/share");
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    places.DataHome = tree.Path("home/.local/share");
    places.Now = [] { return std::time_t{1700000000}; };
    return places;
}

// One identity is captured again and again under different names; each act checks it against what
// is at the path at that moment, so the order of the steps matters.
TEST(FileActs, ACapturedFileIsDeletedOrTrashedOnlyWhileItIsTheSame)
{
    TempTree tree;
    const TActPlaces places = PlacesForFileActs(tree);
    tree.File("home/a/gone.bin", 10);
    // The byte 0xff occurs in no valid UTF-8, so the name must pass through the trash, its info
    // file and the restore as raw bytes.
    tree.File("home/a/trashed \xff.bin", 10);
    tree.File("home/a/swapped.bin", 10);
    tree.File("home/a/other.bin", 10);
    tree.Link("gone.bin", "home/a/link");

    TFolderIdentity file;
    std::string why;
    EXPECT_FALSE(CaptureFileIdentity(tree.Path("home/a"), file, why));
    EXPECT_EQ(why, "This is a folder, not a file.");
    EXPECT_FALSE(CaptureFileIdentity("relative.bin", file, why));

    // A link is the link: deleting it leaves its target.
    ASSERT_TRUE(CaptureFileIdentity(tree.Path("home/a/link"), file, why)) << why;
    EXPECT_EQ(RemoveFile(file, places), "");
    EXPECT_FALSE(Exists(tree.Path("home/a/link")));
    EXPECT_TRUE(Exists(tree.Path("home/a/gone.bin")));

    ASSERT_TRUE(CaptureFileIdentity(tree.Path("home/a/gone.bin"), file, why)) << why;
    EXPECT_EQ(RemoveFile(file, places), "");
    EXPECT_FALSE(Exists(tree.Path("home/a/gone.bin")));
    // The identity still describes the file just deleted, so a second act on it finds nothing at
    // the path and says so.
    EXPECT_EQ(RemoveFile(file, places), "This file no longer exists: it was moved, renamed or removed. Nothing was done.");

    // Replaced between the menu and the act: left alone.
    ASSERT_TRUE(CaptureFileIdentity(tree.Path("home/a/swapped.bin"), file, why)) << why;
    // The rename puts another inode under the same name. Both files are 10 bytes long, so neither
    // name nor size shows the swap.
    ASSERT_EQ(std::rename(tree.Path("home/a/other.bin").c_str(), tree.Path("home/a/swapped.bin").c_str()), 0);
    EXPECT_EQ(RemoveFile(file, places), "This is no longer the file it was: it was renamed or replaced. Nothing was done.");
    EXPECT_FALSE(MoveToTrash(file, places).Done);
    // Holds after both refusals, the deletion and the move to the trash.
    EXPECT_TRUE(Exists(tree.Path("home/a/swapped.bin")));

    ASSERT_TRUE(CaptureFileIdentity(tree.Path("home/a/trashed \xff.bin"), file, why)) << why;
    const TTrashOutcome trashed = MoveToTrash(file, places);
    ASSERT_TRUE(trashed.Done) << trashed.Message;
    EXPECT_FALSE(Exists(tree.Path("home/a/trashed \xff.bin")));
    EXPECT_TRUE(Exists(tree.Path("home/.local/share/Trash/files/trashed \xff.bin")));
    EXPECT_TRUE(Exists(tree.Path("home/.local/share/Trash/info/trashed \xff.bin.trashinfo")));
    // Restoring works from the entry that the trashing returned, and the file goes back to the
    // path it came from.
    EXPECT_TRUE(RestoreFromTrash(trashed.Folder).Done);
    EXPECT_TRUE(Exists(tree.Path("home/a/trashed \xff.bin")));
}

} // namespace
