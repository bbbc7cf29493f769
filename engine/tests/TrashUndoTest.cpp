// Undo puts a folder back only into the folder it came from, reached
// without following a link: never where a link put in its way since leads.
#include "ActRefusal.h"
#include "FolderIdentity.h"
#include "LinkFreeOpen.h"
#include "TempTree.h"
#include "Trash.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

// One change made to the tree between the trash and the Undo, with the result expected of it. The
// two last members may be left out of an initializer: Named then keeps data/p/x.
struct TUndoCase {
    const char *Name;
    // Runs between the trash and the Undo.
    std::function<void(const TempTree &)> Between;
    const char *Refused; // part of the message; nullptr: put back
    // The path the folder is trashed by.
    const char *Named = "data/p/x";
};

// Each case trashes the folder x, lets Between rearrange the tree, then undoes and checks where x
// ended up.
TEST(TrashUndo, UndoNeverFollowsALinkPutInPlaceOfTheFolderItCameFrom)
{
    // A failed ASSERT_EQ in here returns from the lambda only; the case that called it goes on,
    // marked as failed.
    const auto rename = [](const TempTree &tree, const char *from, const char *to) {
        ASSERT_EQ(std::rename(tree.Path(from).c_str(), tree.Path(to).c_str()), 0);
    };
    const TUndoCase cases[] = {
        {"nothing changed", {}, nullptr},
        {"its folder replaced by a link",
         [&](const TempTree &tree) {
             // The path data/p still resolves afterwards, but to elsewhere, so an Undo that
             // followed the link would create elsewhere/x.
             rename(tree, "data/p", "data/p-old");
             tree.Link(tree.Path("elsewhere"), "data/p");
         },
         "A link"},
        {"a folder further up replaced by a link to a look-alike",
         [&](const TempTree &tree) {
             // Here data/p is a real folder when reached through the link at data, so looking at
             // the last name alone would not show the link. An Undo that followed it would create
             // elsewhere/p/x.
             rename(tree, "data", "data-old");
             tree.Folder("elsewhere/p");
             tree.Link(tree.Path("elsewhere"), "data");
         },
         "A link"},
        // Links the user went through before the trash are no concern.
        {"named through a link that stays", {}, nullptr, "via/p/x"},
        {"its folder replaced by another folder",
         [&](const TempTree &tree) {
             // No link is involved, so only the folder's identity tells the two apart. Renaming
             // the old folder instead of deleting it keeps its inode in use, so the new one cannot
             // get the same number.
             rename(tree, "data/p", "data/p-old");
             tree.Folder("data/p");
         },
         "no longer the one it was"},
    };
    for (const TUndoCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A tree for each case, as Between leaves it rearranged.
        TempTree tree;
        tree.Folder("home/.local/share");
        tree.Folder("elsewhere");
        tree.File("data/p/x/f", 10);
        tree.Link(tree.Path("data"), "via");
        TActPlaces places = CurrentActPlaces();
        places.Home = tree.Path("home");
        places.DataHome = tree.Path("home/.local/share");
        TFolderIdentity folder;
        std::string why;
        ASSERT_TRUE(CaptureFolderIdentity(tree.Path(c.Named), folder, why)) << why;
        const TTrashOutcome trashed = MoveToTrash(folder, places);
        ASSERT_TRUE(trashed.Done) << trashed.Message;
        // An empty std::function would throw when called.
        if (c.Between)
            c.Between(tree);
        const TTrashOutcome undone = RestoreFromTrash(trashed.Folder);
        // Checked for refused and allowed cases alike: neither link target may have received x.
        EXPECT_FALSE(Exists(tree.Path("elsewhere/x")));
        EXPECT_FALSE(Exists(tree.Path("elsewhere/p/x")));
        if (!c.Refused) {
            EXPECT_TRUE(undone.Done) << undone.Message;
            EXPECT_TRUE(Exists(tree.Path("data/p/x/f")));
            continue;
        }
        EXPECT_FALSE(undone.Done);
        EXPECT_NE(undone.Message.find(c.Refused), std::string::npos) << undone.Message;
        EXPECT_NE(undone.Message.find("stays in the trash"), std::string::npos) << undone.Message;
        // A refused Undo must lose nothing: the folder's content and its info file both remain.
        EXPECT_TRUE(Exists(trashed.Folder.FilesPath() + "/f"));
        EXPECT_TRUE(Exists(trashed.Folder.InfoPath()));
    }
}

// Both ways of opening must give the same answer for each path.
TEST(TrashUndo, FoldersAreOpenedWithoutFollowingAnyLink)
{
    TempTree tree;
    tree.Folder("real/inner");
    tree.File("real/file", 1);
    tree.Link(tree.Path("real"), "link");
    struct TOpenCase {
        std::string Path;
        int Error; // 0: opens
    };
    const TOpenCase cases[] = {
        {tree.Path("real/inner"), 0},
        {tree.Path("real/./inner/"), 0},
        {tree.Path("link"), ELOOP},
        {tree.Path("link/inner"), ELOOP},
        {tree.Path("real/file"), ENOTDIR},
        {tree.Path("real/missing"), ENOENT},
        {"relative/path", EINVAL},
    };
    for (const TLinkFreeOpen how : {TLinkFreeOpen::Best, TLinkFreeOpen::NameByName}) {
        for (const TOpenCase &c : cases) {
            SCOPED_TRACE(c.Path + (how == TLinkFreeOpen::Best ? " (best)" : " (name by name)"));
            // Cleared so that an error left by an earlier case cannot pass for this one's.
            errno = 0;
            const int fd = OpenFolderWithoutLinks(c.Path, how);
            if (c.Error == 0) {
                EXPECT_GE(fd, 0) << std::strerror(errno);
            } else {
                EXPECT_LT(fd, 0);
                // A link on the way may be told as either.
                if (c.Error == ELOOP)
                    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << std::strerror(errno);
                else
                    EXPECT_EQ(errno, c.Error) << std::strerror(errno);
            }
            // Also closes a descriptor that was opened where an error was expected.
            if (fd >= 0)
                ::close(fd);
        }
    }
}

} // namespace
