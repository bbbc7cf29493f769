// What the cache holds after an action on the disk is what the disk holds:
// the trash may lie inside the folders that were counted, and an action
// that did nothing leaves the cache as it was.
#include "CacheAgainstDisk.h"
#include "DiskActs.h"
#include "FolderIdentity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

namespace {

// Every total the cache holds, by folder, filter and measure.
using TTotals = std::map<std::tuple<std::string, std::string, TMeasure>, Size>;
// Copies the totals into an ordered map, so two snapshots compare equal only if they hold the same
// keys and values, whatever order the cache keeps them in. A total that was lost or added shows up
// as well as one that changed.
TTotals Totals(const TFolderScanner &scanner)
{
    TTotals totals;
    for (const auto &[key, record] : scanner.FolderCache)
        for (const TDirspan::TFilterSize &total : record.FilterSizes)
            totals[{key, total.Filter, total.Measure}] = total.Value;
    return totals;
}

struct TActCase {
    const char *Name;
    // Acts on the tree with the scanner's actions; false: it did nothing.
    std::function<bool(const TempTree &, TDiskActs &, TFolderScanner &, const TActPlaces &)> Act;
};

// Uses EXPECT rather than ASSERT, since a gtest ASSERT can only return from a void function. After
// a failed capture the test therefore goes on with whatever the identity holds.
TFolderIdentity Captured(const std::string &path, bool folder = true)
{
    TFolderIdentity identity;
    std::string why;
    EXPECT_TRUE(folder ? CaptureFolderIdentity(path, identity, why) : CaptureFileIdentity(path, identity, why))
        << why;
    return identity;
}

TEST(DiskActs, TheCacheHoldsWhatTheDiskHoldsWhenTheTrashIsInsideTheCountedFolders)
{
    // The value an action returns picks the check made after it: true compares the cache with the
    // disk, false compares it with the totals from before the action.
    const TActCase cases[] = {
        {"a folder to the trash",
         [](const TempTree &tree, TDiskActs &acts, TFolderScanner &, const TActPlaces &places) {
             const TDiskActs::TTrashed trashed = acts.TrashFolder(Captured(tree.Path("data/a/big")), places);
             EXPECT_TRUE(trashed.Done()) << trashed.Outcome.Message;
             return true;
         }},
        {"a folder to the trash and back",
         [](const TempTree &tree, TDiskActs &acts, TFolderScanner &, const TActPlaces &places) {
             TDiskActs::TTrashed trashed = acts.TrashFolder(Captured(tree.Path("data/a/big")), places);
             EXPECT_TRUE(trashed.Done()) << trashed.Outcome.Message;
             const TTrashOutcome back = acts.UndoTrash(trashed);
             EXPECT_TRUE(back.Done) << back.Message;
             return true;
         }},
        {"a folder back from the trash after a count that saw it there",
         [](const TempTree &tree, TDiskActs &acts, TFolderScanner &scanner, const TActPlaces &places) {
             TDiskActs::TTrashed trashed = acts.TrashFolder(Captured(tree.Path("data/a/big")), places);
             EXPECT_TRUE(trashed.Done()) << trashed.Outcome.Message;
             // Counting afresh while the folder lies in the trash puts its 5000 bytes into the
             // totals there. The undo then has to take them from the trash's folders as well as
             // give them back to data/a.
             scanner.ClearFolderCache();
             CountUnderEachFilter(scanner, tree.Root());
             const TTrashOutcome back = acts.UndoTrash(trashed);
             EXPECT_TRUE(back.Done) << back.Message;
             return true;
         }},
        {"a file to the trash",
         [](const TempTree &tree, TDiskActs &acts, TFolderScanner &, const TActPlaces &places) {
             const std::string why = acts.TrashFile(Captured(tree.Path("data/a/keep.jpg"), false), places);
             EXPECT_EQ(why, "");
             return true;
         }},
        {"a folder the trash refuses: replaced since it was chosen",
         [](const TempTree &tree, TDiskActs &acts, TFolderScanner &, const TActPlaces &places) {
             const TFolderIdentity big = Captured(tree.Path("data/a/big"));
             // The captured folder lives on under another name while a new one takes its path, so
             // the path alone would still seem right; the identity is what must make the trash
             // refuse. These changes bypass the scanner, so the cache no longer matches the disk,
             // and the case has to return false.
             EXPECT_EQ(std::rename(tree.Path("data/a/big").c_str(), tree.Path("data/big-old").c_str()), 0);
             tree.File("data/a/big/new.jpg", 1);
             const TDiskActs::TTrashed trashed = acts.TrashFolder(big, places);
             EXPECT_FALSE(trashed.Done());
             return false;
         }},
        {"a file the trash refuses: gone since it was chosen",
         [](const TempTree &tree, TDiskActs &acts, TFolderScanner &, const TActPlaces &places) {
             const TFolderIdentity keep = Captured(tree.Path("data/a/keep.jpg"), false);
             // Removed behind the scanner's back, so the cache still counts the 30 bytes. Both
             // actions must give a reason and leave those totals alone.
             EXPECT_EQ(std::remove(tree.Path("data/a/keep.jpg").c_str()), 0);
             EXPECT_NE(acts.TrashFile(keep, places), "");
             EXPECT_NE(acts.DeleteFile(keep, places), "");
             return false;
         }},
    };
    for (const TActCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own tree and scanner, because the actions move or remove what the
        // next case needs.
        TempTree tree;
        tree.File("data/a/big/x.jpg", 4000);
        tree.File("data/a/big/deeper/y.jpg", 1000);
        tree.File("data/a/keep.jpg", 30);
        tree.File("data/b/z.txt", 20);
        // A trash that was counted with the rest, as the home trash is when
        // the home folder is.
        tree.File("home/.local/share/Trash/files/old.jpg", 5);
        tree.File("home/.local/share/Trash/info/old.jpg.trashinfo", 60);
        TActPlaces places = PlacesWithHomeIn(tree);
        // Places the trash below tree.Root(), the folder that is counted, so that a move to the
        // trash changes totals in two branches of the same tree.
        places.DataHome = tree.Path("home/.local/share");
        TFolderScanner scanner;
        CountTheTree(scanner, tree);
        // Without a record for the trash the cases would pass without testing what they are for,
        // so the test stops here if the count missed it.
        ASSERT_TRUE(scanner.FolderCache.contains(tree.Path("home/.local/share/Trash/files/")));
        // Taken after the count and before the action; a later snapshot would already contain the
        // changes it is meant to reveal.
        const TTotals before = Totals(scanner);
        TDiskActs acts(scanner);
        // An action that worked is held against the disk itself, not against fixed numbers, so one
        // check serves every such case. After a refusal even a correct update would fail, as the
        // totals must be exactly those from before.
        if (c.Act(tree, acts, scanner, places))
            ExpectTheCacheHoldsTheDisk(scanner, tree.Root());
        else
            EXPECT_EQ(Totals(scanner), before);
    }
}

} // namespace
