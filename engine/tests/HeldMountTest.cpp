// Folders that hold a mount point anywhere below them, and files a bind
// mount shows, are neither moved to the trash nor deleted: what the mount
// shows would go with them.
#include "ActRefusal.h"
#include "FileRemoval.h"
#include "FolderIdentity.h"
#include "RemoveTree.h"
#include "TempTree.h"
#include "TestMount.h"
#include "Trash.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// The trash's files and info folders are made up front, so the later is_empty checks have folders
// to look into even when nothing reached the trash. Places this helper does not set keep what
// CurrentActPlaces gives.
TActPlaces PlacesWithTrashIn(const TempTree &tree)
{
    tree.Folder("home/.local/share/Trash/files");
    tree.Folder("home/.local/share/Trash/info");
    TActPlaces places = CurrentActPlaces();
    places.Home = tree.Path("home");
    places.DataHome = tree.Path("home/.local/share");
    return places;
}

// The path as the mount table names it: every link resolved.
std::string Real(const std::string &path)
{
    // A buffer of PATH_MAX bytes is what realpath requires of its caller. When resolving fails,
    // the path comes back as it was given.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Type alone picks the kind of mount: it also decides the source, the flags and whether the test
// writes a file into the mount.
struct TMountCase {
    const char *Name;
    const char *Type; // nullptr: a bind mount of "source"
};

TEST(HeldMount, AFolderHoldingAMountAnywhereBelowIsNeitherTrashedNorDeleted)
{
    for (const TMountCase &kind : {TMountCase{"tmpfs", "tmpfs"}, TMountCase{"bind mount", nullptr}}) {
        SCOPED_TRACE(kind.Name);
        // Each kind gets a fresh tree, declared before its mount, so the mount object is destroyed
        // first and the tree after it.
        TempTree tree;
        const TActPlaces places = PlacesWithTrashIn(tree);
        tree.File("source/precious", 100);
        tree.File("data/p/own", 5);
        tree.Folder("data/p/deep/mnt");
        tree.File("data/p/deep/mn/beside", 5);
        const std::string point = tree.Path("data/p/deep/mnt");
        // For tmpfs this is source "none" with no flags; for the bind mount it is the source
        // folder, a null type and MS_BIND.
        const TestMount mount(kind.Type ? "none" : tree.Path("source"), point, kind.Type,
                              kind.Type ? 0 : MS_BIND);
        if (!mount.Error().empty())
            GTEST_SKIP() << "cannot mount on " << point << " here: " << mount.Error();
        // Written only once the tmpfs is mounted, so the file lies in the mount and not in the
        // folder it covers. The bind mount already shows source/precious under the same name.
        if (kind.Type)
            tree.File("data/p/deep/mnt/precious", 100);
        // The refusal names the mount point with links resolved, so the expected text must be
        // resolved too in case the temporary folder is reached through a link.
        const std::string named = "holds a mount point, " + Real(point);

        // The mount lies directly in data/p/deep, one level further down from data/p and two from
        // data, so a check of direct children alone would fail here.
        for (const char *holder : {"data/p", "data/p/deep", "data"}) {
            SCOPED_TRACE(holder);
            TFolderIdentity folder;
            std::string why;
            ASSERT_TRUE(CaptureFolderIdentity(tree.Path(holder), folder, why)) << why;
            EXPECT_NE(WhyNotActOn(folder, places).find(named), std::string::npos) << WhyNotActOn(folder, places);
            const TTrashOutcome trashed = MoveToTrash(folder, places);
            EXPECT_FALSE(trashed.Done);
            EXPECT_NE(trashed.Message.find(named), std::string::npos) << trashed.Message;
            const TRemoveOutcome removed = RemoveTree(folder, places);
            EXPECT_NE(removed.Refusal.find(named), std::string::npos) << removed.Refusal;
            // Zero shows that the refusal comes before the first deletion, not on reaching the
            // mount with siblings such as data/p/own already gone.
            EXPECT_EQ(removed.Removed, 0);
        }
        // A refused move must leave neither a moved folder nor an info record behind.
        EXPECT_TRUE(std::filesystem::is_empty(tree.Path("home/.local/share/Trash/files")));
        EXPECT_TRUE(std::filesystem::is_empty(tree.Path("home/.local/share/Trash/info")));
        EXPECT_TRUE(Exists(tree.Path("data/p/own")));
        EXPECT_TRUE(Exists(tree.Path("data/p/deep/mnt/precious")));
        if (!kind.Type) {
            EXPECT_TRUE(Exists(tree.Path("source/precious")));
        }

        // A folder whose name begins like the mount's holds no mount.
        TFolderIdentity beside;
        std::string why;
        ASSERT_TRUE(CaptureFolderIdentity(tree.Path("data/p/deep/mn"), beside, why)) << why;
        EXPECT_EQ(WhyNotActOn(beside, places), "");
        // Deleting this neighbour succeeds with the same places while the mount is still there, so
        // the refusals above come from the mount and not from the setup.
        EXPECT_TRUE(RemoveTree(beside, places).Complete());
        EXPECT_FALSE(Exists(tree.Path("data/p/deep/mn")));
    }
}

TEST(HeldMount, AMountMadeWhileTheFolderGoesToTheTrashSendsItBack)
{
    TempTree tree;
    TActPlaces places = PlacesWithTrashIn(tree);
    tree.File("data/p/own", 5);
    tree.Folder("data/p/mnt");
    // The deletion time is asked for after the checks, before the move.
    std::optional<TestMount> late;
    // The callback mounts as a side effect, so the folder passes the checks without a mount and
    // holds one by the time it is moved. The fixed time it returns plays no part in the checks
    // below.
    places.Now = [&] {
        late.emplace("none", tree.Path("data/p/mnt"), "tmpfs", 0);
        return std::time_t{1700000000};
    };
    TFolderIdentity folder;
    std::string why;
    ASSERT_TRUE(CaptureFolderIdentity(tree.Path("data/p"), folder, why)) << why;
    const TTrashOutcome outcome = MoveToTrash(folder, places);
    // An empty optional would mean the time was never asked for, so no mount was made and the rest
    // would prove nothing.
    ASSERT_TRUE(late);
    // Whether mounting works here is known only now, because the attempt happens inside
    // MoveToTrash.
    if (!late->Error().empty())
        GTEST_SKIP() << "cannot mount here: " << late->Error();
    EXPECT_FALSE(outcome.Done);
    EXPECT_NE(outcome.Message.find("it was put back"), std::string::npos) << outcome.Message;
    EXPECT_TRUE(Exists(tree.Path("data/p/own")));
    struct stat mounted, holder;
    ASSERT_EQ(::stat(tree.Path("data/p/mnt").c_str(), &mounted), 0);
    ASSERT_EQ(::stat(tree.Path("data/p").c_str(), &holder), 0);
    // A tmpfs has a device number of its own, so differing numbers show that the mount is still
    // attached at its old path after the folder went and came back.
    EXPECT_NE(mounted.st_dev, holder.st_dev);
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("home/.local/share/Trash/files")));
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("home/.local/share/Trash/info")));
}

TEST(HeldMount, AMountTableThatCannotBeReadRefusesFolders)
{
    TempTree tree;
    TActPlaces places = PlacesWithTrashIn(tree);
    // The folder holds no mount at all. It is refused because, without a table, nobody can tell.
    places.MountInfo = tree.Path("no-such-table");
    tree.File("data/f", 5);
    TFolderIdentity folder;
    std::string why;
    ASSERT_TRUE(CaptureFolderIdentity(tree.Path("data"), folder, why)) << why;
    EXPECT_NE(WhyNotActOn(folder, places).find("mount table"), std::string::npos);
    EXPECT_FALSE(MoveToTrash(folder, places).Done);
    EXPECT_FALSE(RemoveTree(folder, places).Refusal.empty());
    EXPECT_TRUE(Exists(tree.Path("data/f")));
}

TEST(HeldMount, AFileShownByABindMountIsNeitherTrashedNorDeleted)
{
    TempTree tree;
    const TActPlaces places = PlacesWithTrashIn(tree);
    tree.File("source.bin", 100);
    // The covered file has 1 byte and the source 100, so a size read through this path tells which
    // of the two is seen.
    tree.File("home/a/shown.bin", 1);
    const TestMount mount(tree.Path("source.bin"), tree.Path("home/a/shown.bin"), nullptr, MS_BIND);
    if (!mount.Error().empty())
        GTEST_SKIP() << "cannot bind-mount a file here: " << mount.Error();
    TFolderIdentity file;
    std::string why;
    ASSERT_TRUE(CaptureFileIdentity(tree.Path("home/a/shown.bin"), file, why)) << why;
    EXPECT_EQ(WhyNotActOn(file, places), "This file is a mount point: a bind mount shows another file here. "
                                         "Unmount it instead.");
    // RemoveFile returns its refusal as text, and it must be the same sentence the check gives.
    EXPECT_EQ(RemoveFile(file, places), WhyNotActOn(file, places));
    EXPECT_FALSE(MoveToTrash(file, places).Done);
    EXPECT_EQ(std::filesystem::file_size(tree.Path("source.bin")), 100u);
    // Still 100 and not 1: the mount is in place and shows the source.
    EXPECT_EQ(std::filesystem::file_size(tree.Path("home/a/shown.bin")), 100u);
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("home/.local/share/Trash/files")));
}

} // namespace
