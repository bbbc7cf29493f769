// The count history written as the walk goes: the rows the walk hands in
// must be the folders the counter counted, with the counter's totals.
#include "AnalysisCount.h"
#include "CountRowSink.h"
#include "CountRows.h"
#include "FolderScanner.h"
#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "HistoryWriter.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr TCountTime kFirst = 1'760'000'000;
// The writers' clock: a day after the counts, which retention keeps.
TCountTime Now()
{
    return kFirst + 86'400;
}

struct TStreamedCount {
    TFolderCount Count;
    TFolderCacheMap Cache; // what a walk that keeps its totals would hold
};

// Counts folder as the report does, its rows streamed to the history in
// file as the walk goes; the scanner also keeps its totals, for comparing.
TStreamedCount CountStreamed(const std::string &folder, const std::string &file, TCountTime time,
                             const std::string &filter = "*")
{
    TStreamedCount result;
    THistoryWriter writer(file, Now);
    TFolderScanner scanner;
    auto rows = std::make_shared<TCountRowSink>(writer, folder, filter, TMeasure::FileSize, time);
    scanner.Sinks.push_back(rows);
    CountFolder(scanner, folder, true, filter, result.Count, {});
    EXPECT_EQ(rows->Finish(result.Count), std::nullopt);
    writer.WaitIdle();
    EXPECT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
    result.Cache = scanner.FolderCache;
    return result;
}

// Every folder of the tree, root first, by absolute path.
std::vector<std::string> FoldersOf(const std::string &root)
{
    std::vector<std::string> folders{root};
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(entry.path().native());
    return folders;
}

} // namespace

TEST(CountRowSink, KeepsEveryFolderWithTheTotalAnIndependentCountGives)
{
    TempTree tree, state;
    ScatterTree(tree, 7, 60, 400, {"a", "b", "Ünï", "x y"});
    tree.Link("a1", "link-to-a1"); // followed by neither
    const std::string file = state.Path("history.sqlite");
    CountStreamed(tree.Root(), file, kFirst);

    THistoryDatabase db(file);
    for (const std::string &folder : FoldersOf(tree.Root())) {
        const std::optional<TCountRow> row = db.FolderTotal(folder, "*", TMeasure::FileSize, kFirst);
        ASSERT_TRUE(row) << folder;
        EXPECT_EQ(row->Total, OracleTotal(folder)) << folder;
    }
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM counts"), static_cast<long long>(FoldersOf(tree.Root()).size()));
}

TEST(CountRowSink, HoldsTheRowsABatchMadeFromTheCacheWouldHold)
{
    TempTree tree, state;
    ScatterTree(tree, 11, 40, 200, {"p", "q"});
    const std::string file = state.Path("history.sqlite");
    const TStreamedCount counted = CountStreamed(tree.Root(), file, kFirst, "*.*");
    const TCountBatch batch =
        MakeCountBatch(counted.Cache, tree.Root(), "*.*", TMeasure::FileSize, counted.Count, kFirst);

    THistoryDatabase db(file);
    std::size_t checked = 0;
    for (const TCountRow &expected : batch.Rows) {
        const std::optional<TCountRow> row = db.FolderTotal(expected.Path, "*.*", TMeasure::FileSize, kFirst);
        ASSERT_TRUE(row) << expected.Path;
        EXPECT_EQ(*row, expected);
        ++checked;
    }
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM counts"), static_cast<long long>(checked));
}

// Rows written while the walk goes on hold only while nobody else writes;
// here another program empties the history and fills it anew between the
// first chunk and the end, so that every folder id written ahead now names
// another folder or none.
TEST(CountRowSink, RowsWrittenAheadAreWrittenAgainWhenAnotherProgramEmptiedTheHistoryMeanwhile)
{
    TempTree tree, state;
    constexpr std::size_t kChunk = 16;
    tree.Folder("keep");
    for (int i = 0; i < 3 * static_cast<int>(kChunk) / 2; ++i)
        tree.File("keep/d" + std::to_string(i) + "/f", i);
    const std::string file = state.Path("history.sqlite");
    CountStreamed(tree.Root(), file, kFirst); // every folder known from now on

    THistoryWriter writer(file, Now);
    TFolderScanner scanner;
    auto rows = std::make_shared<TCountRowSink>(writer, tree.Root(), "*", TMeasure::FileSize, kFirst + 60, kChunk);
    scanner.Sinks.push_back(rows);
    TFolderCount count;
    CountFolder(scanner, tree.Root(), true, "*", count, {});
    writer.WaitIdle(); // the first chunks are written

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "DELETE FROM counts; DELETE FROM runs; DELETE FROM folders;"
                           "INSERT INTO folders(parent, name) VALUES(999999, 'elsewhere');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    ASSERT_EQ(rows->Finish(count), std::nullopt);
    writer.WaitIdle();
    ASSERT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
    THistoryDatabase db(file);
    const std::map<std::string, TCountRow> kept =
        db.SubfolderTotals(tree.Path("keep"), "*", TMeasure::FileSize, kFirst + 60);
    ASSERT_EQ(kept.size(), 3 * kChunk / 2);
    for (const auto &[folder, row] : kept)
        EXPECT_EQ(row.Total, OracleTotal(folder)) << folder;
    EXPECT_EQ(db.FolderTotal(tree.Path("keep"), "*", TMeasure::FileSize, kFirst + 60)->Total,
              OracleTotal(tree.Path("keep")));
}

// A folder a worker reports after the run was kept (one that came back
// from a file system that had stopped answering) changes nothing.
TEST(CountRowSink, FoldersToldAfterTheEndAreDropped)
{
    TempTree tree, state;
    tree.File("a/b/f", 10);
    const std::string file = state.Path("history.sqlite");
    THistoryWriter writer(file, Now);
    TCountRowSink rows(writer, tree.Root(), "*", TMeasure::FileSize, kFirst);
    TFolderCount count;
    TFolderScanner scanner;
    CountFolder(scanner, tree.Root(), true, "*", count, {});
    rows.FolderCounted(tree.Root() + "/a/b/", 10, {});
    ASSERT_EQ(rows.Finish(count), std::nullopt);
    rows.FolderCounted(tree.Root() + "/a/late/", 1234, {});
    writer.WaitIdle();
    THistoryDatabase db(file);
    EXPECT_EQ(db.FolderTotal(tree.Path("a/b"), "*", TMeasure::FileSize, kFirst)->Total, 10);
    EXPECT_FALSE(db.FolderTotal(tree.Path("a/late"), "*", TMeasure::FileSize, kFirst));
}
