// Where a folder would go in the trash: never into a trash it holds.
#include "ActRefusal.h"
#include "FolderIdentity.h"
#include "TempTree.h"
#include "Trash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The root holds every trash, the home trash included; the refusals keep
// the root from ever being trashed, and the trash does not lean on them.
TEST(TrashPlace, TheRootHoldsTheHomeTrash)
{
    TempTree tree;
    tree.Folder("home/.local/share");
    struct stat root, temp;
    ASSERT_EQ(::stat("/", &root), 0);
    ASSERT_EQ(::stat(tree.Path("home").c_str(), &temp), 0);
    if (root.st_dev != temp.st_dev)
        GTEST_SKIP() << "the temporary folders are not on the root's file system";
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    places.DataHome = tree.Path("home/.local/share");
    TFolderIdentity folder;
    std::string why;
    ASSERT_TRUE(CaptureFolderIdentity("/", folder, why)) << why;
    const TTrashPlace place = FindTrash(folder, places);
    EXPECT_TRUE(place.NoTrash);
    EXPECT_TRUE(place.TrashFolder.empty()) << place.TrashFolder;
    EXPECT_NE(place.Message.find("holds the trash itself"), std::string::npos) << place.Message;
}

} // namespace
