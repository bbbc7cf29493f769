/*
 * Checks the count history through its public calls: batches go in with Write, come back as totals
 * and count times, and are cross-checked by separate SQLite connections on the same file. Each
 * test keeps its files in a temporary tree of its own, so no test depends on another. Time is
 * passed in as a plain number, which lets a test place runs weeks apart without waiting. The run
 * on a changing tree goes the whole way from scanning real files, through a batch, to comparing
 * the new rows with the stored ones.
 */
#include "CountChange.h"
#include "CountRows.h"
#include "HistoryDatabase.h"
#include "HistoryPlace.h"
#include "HistoryTestSupport.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The start of a day, UTC.
constexpr TCountTime kMidnight = 20453 * kDay;

// Masks off the file type bits, so the result can be compared with a plain octal mode. A failed
// stat is reported but does not stop the test; the zeroed struct then gives mode 0.
mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(HistoryPlace, FollowsXdgStateHome)
{
    const char *saved = std::getenv("XDG_STATE_HOME");
    // Copied before setenv, because the pointer from getenv may no longer hold the old value once
    // the variable is changed.
    const std::string keep = saved ? saved : "";
    setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    EXPECT_EQ(HistoryFolder(), "/somewhere/state/dirspan");
    EXPECT_EQ(HistoryFile(), "/somewhere/state/dirspan/history.sqlite");
    setenv("XDG_STATE_HOME", "relative/state", 1); // not absolute: ignored
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(HistoryFolder(), "/home/someone/.local/state/dirspan");
    if (saved)
        setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST(HistoryDatabase, StoresPathsAsBytesInAPrivateWalDatabase)
{
    TempTree tree;
    const std::string file = tree.Path("state/dirspan/history.sqlite");
    THistoryDatabase db(file);
    const std::string odd = "/d/caf\xE9-\xFF\xFE"; // Latin-1 bytes, not UTF-8
    // Neither state nor state/dirspan exists yet, so this write has to make both folders as well
    // as the database.
    const THistoryStatus status =
        db.Write(TestBatch(kMidnight - 100, "/d", {{"/d/a", 10, 0}, {odd, 20, 2}, {"/d", 30, 2}}, "*.jpg"), kMidnight,
                 {});
    ASSERT_TRUE(status.Ok()) << status.Message;

    EXPECT_EQ(ModeOf(tree.Path("state/dirspan")), 0700u);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM counts"), 3);
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    // The journal mode is asked on a fresh connection: WAL is recorded in the database file
    // itself, so it shows here only if it was really set there.
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "wal");
    // The text compared above belongs to the statement, so it is finalized only now, and before
    // the close, which SQLite refuses while statements are open.
    sqlite3_finalize(statement);
    sqlite3_close(raw);

    THistoryDatabase reader(file);
    const auto totals = reader.SubfolderTotals("/d", "*.jpg", TMeasure::FileSize, kMidnight - 100);
    // Three rows were stored, but the one for /d itself is the folder asked about and not a
    // subfolder, which leaves two.
    ASSERT_EQ(totals.size(), 2u);
    ASSERT_TRUE(totals.contains(odd));
    EXPECT_EQ(totals.at(odd), (TCountRow{odd, 20, 2}));
    EXPECT_EQ(totals.at("/d/a"), (TCountRow{"/d/a", 10, 0}));
    // Asked with a trailing slash, answered under the stored path without it.
    EXPECT_EQ(reader.FolderTotal("/d/", "*.jpg", TMeasure::FileSize, kMidnight - 100), (TCountRow{"/d", 30, 2}));
    // Another filter string or measure is another history.
    EXPECT_EQ(reader.CountTimes("/d", "*.jpg", TMeasure::FileSize), std::vector<TCountTime>{kMidnight - 100});
    EXPECT_TRUE(reader.CountTimes("/d", "*.JPG", TMeasure::FileSize).empty());
    EXPECT_TRUE(reader.CountTimes("/d", "*.jpg", TMeasure::DiskUsage).empty());
    EXPECT_TRUE(reader.CountTimes("/elsewhere", "*.jpg", TMeasure::FileSize).empty());
    EXPECT_TRUE(reader.Status().Ok());
}

TEST(HistoryDatabase, NothingToReadBeforeTheFirstCount)
{
    TempTree tree;
    THistoryDatabase reader(tree.Path("dirspan/history.sqlite"));
    EXPECT_TRUE(reader.CountTimes("/d", "*", TMeasure::FileSize).empty());
    EXPECT_FALSE(reader.LastCountBefore("/d", "*", TMeasure::FileSize, kMidnight));
    EXPECT_TRUE(reader.Status().Ok());
    EXPECT_FALSE(std::filesystem::exists(tree.Path("dirspan"))); // reading makes nothing
}

// Counts a folder as the report does, with a scanner of its own.
TCountBatch CountNow(const std::string &folder, TCountTime time, TFolderCount &count)
{
    // A new scanner for each count starts with an empty FolderCache, so the second count cannot
    // reuse totals from the first. CountFolder has to run before MakeCountBatch, which reads both
    // the cache and the count it filled.
    TFolderScanner scanner;
    CountFolder(scanner, folder, true, "*", count, {});
    return MakeCountBatch(scanner.FolderCache, folder, "*", TMeasure::FileSize, count, time);
}

TEST(HistoryDatabase, TwoRunsOnAChangingTree)
{
    TempTree tree;
    // The database lives in a second tree, since its own files would otherwise be counted and
    // change the totals.
    TempTree state;
    tree.File("keep/a.bin", 1000);
    tree.File("grow/b.bin", 100);
    tree.File("gone/x.bin", 50);
    tree.File("old-name/y.bin", 70);
    tree.File("deep/sub/z.bin", 10);
    const std::string root = tree.Root();
    THistoryDatabase db(state.Path("history.sqlite"));

    TFolderCount first;
    // This count is given the root with a trailing slash and the later one without. Both must be
    // stored under the same path, or the second would find no earlier count.
    const TCountBatch batch1 = CountNow(root + "/", kMidnight - 12 * kDay, first);
    // Every folder of the subtree and the folder itself.
    std::vector<std::string> paths;
    for (const TCountRow &row : batch1.Rows)
        paths.push_back(row.Path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{root, root + "/deep", root + "/deep/sub", root + "/gone",
                                               root + "/grow", root + "/keep", root + "/old-name"}));
    ASSERT_TRUE(db.Write(batch1, kMidnight - 12 * kDay, {}).Ok());

    tree.File("grow/c.bin", 500);
    std::filesystem::remove_all(tree.Path("gone"));
    std::filesystem::rename(tree.Path("old-name"), tree.Path("new-name"));
    tree.File("fresh/f.bin", 5);

    TFolderCount second;
    const TCountBatch batch2 = CountNow(root, kMidnight, second);
    // Looked up before batch2 is written, so the only run to find is the one from twelve days
    // before.
    const std::optional<TCountTime> earlier = db.LastCountBefore(root, "*", TMeasure::FileSize, kMidnight);
    ASSERT_EQ(earlier, kMidnight - 12 * kDay);
    const auto then = db.SubfolderTotals(root, "*", TMeasure::FileSize, *earlier);
    std::map<std::string, TCountChange> changes;
    // Goes over the folders that exist now, so gone, which has only an earlier total, never enters
    // the map. A renamed folder has no earlier row under its new path and so counts as new with
    // its full 70 bytes.
    for (const TFolderRow &row : second.Rows) {
        const auto found = then.find(row.Path);
        // Cuts off the root and the slash after it, leaving the bare name as the key.
        changes[row.Path.substr(root.size() + 1)] = CompareCount(
            true, found == then.end() ? std::nullopt : std::optional(found->second), row.Total, row.Unreadable.Count);
    }
    using K = TCountChange::TKind;
    const struct {
        const char *name;
        K kind;
        Size delta;
        const char *text;
    } expected[] = {
        {"keep", K::Unchanged, 0, ""},         {"grow", K::Changed, 500, "+500.00 Bytes"},
        {"new-name", K::New, 70, "+70.00 Bytes"}, {"fresh", K::New, 5, "+5.00 Bytes"},
        {"deep", K::Unchanged, 0, ""},
    };
    // Must hold before the loop, where looking up a missing name with [] would quietly add an
    // empty entry.
    ASSERT_EQ(changes.size(), std::size(expected));
    for (const auto &e : expected) {
        EXPECT_EQ(changes[e.name].Kind, e.kind) << e.name;
        EXPECT_EQ(changes[e.name].Delta, e.delta) << e.name;
        EXPECT_EQ(ChangeSizeText(changes[e.name]), e.text) << e.name;
    }
    std::vector<std::string> order;
    // The map gives the names in alphabetical order, and the stable sort keeps that order for
    // entries neither of which comes first. The growth of 500 leads, then 70, then 5, then the two
    // unchanged folders.
    for (const auto &[name, change] : changes)
        order.push_back(name);
    std::stable_sort(order.begin(), order.end(),
                     [&](const std::string &a, const std::string &b) { return ChangeComesFirst(changes[a], changes[b]); });
    EXPECT_EQ(order, (std::vector<std::string>{"grow", "new-name", "fresh", "deep", "keep"}));

    ASSERT_TRUE(db.Write(batch2, kMidnight, {}).Ok());
    EXPECT_EQ(db.CountTimes(root, "*", TMeasure::FileSize),
              (std::vector<TCountTime>{kMidnight - 12 * kDay, kMidnight}));
    // Later runs leave earlier ones alone: a folder that has since been deleted keeps the count it
    // had.
    EXPECT_EQ(db.CountTimes(root + "/gone", "*", TMeasure::FileSize), std::vector<TCountTime>{kMidnight - 12 * kDay});
    EXPECT_EQ(db.FolderTotal(root + "/deep/sub", "*", TMeasure::FileSize, kMidnight)->Total, 10);
    // keep 1000, grow 100 + 500, new-name 70, fresh 5 and deep 10: 1685 in all.
    EXPECT_EQ(db.FolderTotal(root, "*", TMeasure::FileSize, kMidnight)->Total, 1000 + 600 + 70 + 5 + 10);
    EXPECT_EQ(db.LastCountBefore(root + "/grow", "*", TMeasure::FileSize, kMidnight + 1), kMidnight);
}

TEST(HistoryDatabase, ACancelledRunStoresWhatItCompletedButNotItsFolder)
{
    TFolderCount count;
    count.Cancelled = true;
    // The last field decides here: the row with true is stored, the one with false is left out
    // because its total is only partial.
    TFolderRow collected{TRowKind::Subfolder, "/t/c", 8, 0, {}, true};
    TFolderRow cutShort{TRowKind::Subfolder, "/t/d", 2, 0, {}, false};
    count.Rows = {collected, cutShort};
    TFolderCacheMap cache;
    cache.emplace("/t/a/", TDirspan("*", 5));
    cache.emplace("/t/a/b/", TDirspan("*.x", 3)); // another filter string
    // Starts with the same characters as /t, so a prefix test that ignored the slash would wrongly
    // take it in.
    cache.emplace("/tother/", TDirspan("*", 9)); // not below /t
    const TCountBatch batch = MakeCountBatch(cache, "/t", "*", TMeasure::FileSize, count, kMidnight);
    // There is no row for /t, whose total would be incomplete after a cancel. The cache key /t/a/
    // loses its slash on the way into the row.
    EXPECT_EQ(batch.Rows, (std::vector<TCountRow>{{"/t/a", 5, 0}, {"/t/c", 8, 0}}));
}

TEST(HistoryDatabase, RelativeFoldersAreStoredAbsolute)
{
    const std::string here = std::filesystem::current_path().native();
    EXPECT_EQ(AbsoluteFolder("."), here);
    EXPECT_EQ(AbsoluteFolder("a/../b/"), here + "/b");
    EXPECT_EQ(AbsoluteFolder("/x//y/./"), "/x/y");
    // The root is the one path that keeps its trailing slash.
    EXPECT_EQ(AbsoluteFolder("/"), "/");
}

TEST(HistoryDatabase, OldCountsThinOutAndTheirFoldersGo)
{
    TempTree state;
    const std::string file = state.Path("history.sqlite");
    THistoryDatabase db(file);
    // The second and third times are an hour apart, on either side of a midnight UTC.
    const TCountTime times[] = {kMidnight - 400 * kDay, kMidnight - 40 * kDay - 3600, kMidnight - 40 * kDay,
                                kMidnight - kDay};
    for (const TCountTime t : times) {
        std::vector<TCountRow> rows = {{"/d/a", t, 0}};
        if (t == times[0])
            rows.push_back({"/d/only-old/deeper", 1, 0});
        // The current time is given as just after the oldest run, so none of these writes sees
        // anything old enough to thin out.
        ASSERT_TRUE(db.Write(TestBatch(t, "/d", rows), times[0] + 1, {}).Ok());
    }
    EXPECT_EQ(db.CountTimes("/d/a", "*", TMeasure::FileSize).size(), 4u); // all recent at the time
    // The same database written with the real current time: this write does the thinning. The run
    // 400 days back goes, and of the pair 40 days back only the later one stays.
    ASSERT_TRUE(db.Write(TestBatch(kMidnight, "/d", {{"/d/a", 1, 0}}), kMidnight, {}).Ok());
    EXPECT_EQ(db.CountTimes("/d/a", "*", TMeasure::FileSize),
              (std::vector<TCountTime>{kMidnight - 40 * kDay, kMidnight - kDay, kMidnight}));
    // Names are stored as blobs, and in SQLite a text value never equals a blob. Without the cast
    // the count would be 0 whatever the table held. The folder only-old never had a row of its own
    // and was there just as the parent of deeper, so it has to go too.
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM folders WHERE name = CAST('only-old' AS BLOB)"), 0);
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM folders WHERE name = CAST('deeper' AS BLOB)"), 0);
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs"), 3);
}

TEST(HistoryDatabase, ForgetDeletesTheFiles)
{
    TempTree state;
    const std::string file = state.Path("dirspan/history.sqlite");
    {
        // The inner scope closes this connection before the files are deleted.
        THistoryDatabase db(file);
        ASSERT_TRUE(db.Write(TestBatch(kMidnight, "/d", {{"/d/a", 1, 0}}), kMidnight, {}).Ok());
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    EXPECT_TRUE(THistoryDatabase::Forget(file));
    // In WAL mode SQLite keeps a log and a shared memory file beside the database. A log left
    // behind could still hold counts.
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(file + suffix)) << suffix;
    EXPECT_TRUE(THistoryDatabase::Forget(file)); // nothing left: still fine
}

} // namespace
