// A write reads every folder's id at once and holds them for the writes
// after it; another program that changes the folders meanwhile must not
// leave a row under an id that now names another folder, or none.
#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>


TEST(FolderIds, AnotherProgramsChangeToTheFoldersBetweenTwoWritesOfARunIsSeen)
{
    struct TCase {
        const char *Name;
        const char *Change; // run by another connection between the run's two writes
    };
    const TCase cases[] = {
        {"a folder renamed", "UPDATE folders SET name = X'7a7a' WHERE name = X'61'"},
        {"a folder gone and its id given to another",
         "CREATE TEMP TABLE old AS SELECT id, parent FROM folders WHERE name = X'61';"
         "DELETE FROM folders WHERE name = X'61';"
         "INSERT INTO folders(id, parent, name) SELECT id, parent, X'6f74686572' FROM old"},
        {"a folder added", "INSERT INTO folders(parent, name) SELECT id, X'6232' FROM folders WHERE name = X'64'"},
        {"nothing", "SELECT 1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree tree;
        const std::string file = tree.Path("history.sqlite");
        THistoryDatabase db(file);
        const TCountBatch run = TestBatch(kNow, "/d", {});
        TPendingRun pending = THistoryDatabase::NewPendingRun(run.Filter);
        const std::vector<std::vector<TCountRow>> chunks = {
            {{"/d/a/x", 1, 0}, {"/d/b", 2, 0}},
            {{"/d/a/y", 3, 0}, {"/d/b2/z", 4, 0}, {"/d/a", 5, 0}, {"/d", 6, 0}},
        };
        ASSERT_TRUE(db.WritePending(run, TRowChunks(chunks).subspan(0, 1), pending));
        Exec(file, c.Change);
        ASSERT_TRUE(db.EndPending(run, TRowChunks(chunks).subspan(1), pending, kNow, {}));
        for (const TCountRow &row : chunks[1]) {
            const std::optional<TCountRow> stored = db.FolderTotal(row.Path, "*", TMeasure::FileSize, kNow);
            ASSERT_TRUE(stored) << row.Path;
            EXPECT_EQ(stored->Total, row.Total) << row.Path;
        }
        // Each name once under its parent: none added twice, none lost.
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM (SELECT parent, name FROM folders GROUP BY parent, name"
                                    " HAVING count(*) > 1)"),
                  0);
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM folders WHERE name = X'61'"), 1);
    }
}

// The ids held include those the connection's own writes add.
TEST(FolderIds, FoldersOneWriteAddsAreFoundByTheNext)
{
    TempTree tree;
    const std::string file = tree.Path("history.sqlite");
    THistoryDatabase db(file);
    ASSERT_TRUE(db.Write(TestBatch(kNow - 20, "/d", {{"/d/a", 1, 0}, {"/d", 1, 0}}), kNow, {}).Ok());
    ASSERT_TRUE(db.Write(TestBatch(kNow - 10, "/d", {{"/d/c", 2, 0}, {"/d/c/e", 3, 0}, {"/d", 5, 0}}), kNow, {}).Ok());
    const TCountBatch run = TestBatch(kNow, "/d", {});
    TPendingRun pending = THistoryDatabase::NewPendingRun(run.Filter);
    const std::vector<std::vector<TCountRow>> first = {{{"/d/f/g", 7, 0}, {"/d/c/e", 8, 0}}};
    const std::vector<std::vector<TCountRow>> last = {{{"/d/f", 9, 0}, {"/d/f/g/h", 10, 0}, {"/d", 11, 0}}};
    ASSERT_TRUE(db.WritePending(run, TRowChunks(first), pending));
    ASSERT_TRUE(db.EndPending(run, TRowChunks(last), pending, kNow, {}));

    for (const auto &[path, total] : std::vector<std::pair<std::string, Size>>{
             {"/d/f/g", 7}, {"/d/c/e", 8}, {"/d/f", 9}, {"/d/f/g/h", 10}, {"/d", 11}})
        EXPECT_EQ(db.FolderTotal(path, "*", TMeasure::FileSize, kNow)->Total, total) << path;
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM folders"), 8); // "/", d, a, c, e, f, g, h
}
