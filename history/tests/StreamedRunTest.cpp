// A run's rows reach the history while its walk goes on: a reader must
// find the whole run or nothing of it, and a run that is not kept must
// leave nothing behind, whatever way it ends.
#include "AnalysisCount.h"
#include "CountRowSink.h"
#include "FolderScanner.h"
#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "HistoryWriter.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr TCountTime kRunTime = 1'770'000'000;
constexpr std::size_t kFewRows = 4; // so that a small tree makes several chunks

TCountTime AnHourLater()
{
    return kRunTime + 3'600;
}

// A tree of 1 + 3 + 9 folders with a file in each leaf.
void ThreeByThree(TempTree &tree)
{
    for (const char *top : {"a", "b", "c"})
        for (const char *below : {"x", "y", "z"})
            tree.File(std::string(top) + "/" + below + "/f", 100);
}

long long Rows(const std::string &file)
{
    return QueryNumber(file, "SELECT count(*) FROM counts");
}

long long Runs(const std::string &file)
{
    return QueryNumber(file, "SELECT count(*) FROM runs");
}


// A count of root whose rows the writer streams; the run is not ended.
struct TWalked {
    std::shared_ptr<TCountRowSink> Sink;
    TFolderCount Count;
};

TWalked WalkStreamed(THistoryWriter &writer, const std::string &root, TCountTime time = kRunTime)
{
    TWalked walked;
    TFolderScanner scanner;
    walked.Sink = std::make_shared<TCountRowSink>(writer, root, "*", TMeasure::FileSize, time, kFewRows);
    scanner.Sinks.push_back(walked.Sink);
    CountFolder(scanner, root, true, "*", walked.Count, {});
    return walked;
}

} // namespace

TEST(StreamedRun, ItsRowsAreWrittenAheadButNoQueryFindsItUntilItEnds)
{
    TempTree tree, state;
    ThreeByThree(tree);
    const std::string file = state.Path("history.sqlite");
    THistoryWriter writer(file, AnHourLater);
    ASSERT_TRUE(writer.HasThread());
    const TWalked walked = WalkStreamed(writer, tree.Root());
    writer.WaitIdle();

    // Written ahead: every folder but the run's own, whose total is the
    // run's answer. The run's subfolders are told as each is done, not with
    // that answer.
    EXPECT_EQ(Rows(file), 12);
    THistoryDatabase reader(file);
    EXPECT_TRUE(reader.CountTimes(tree.Root(), "*", TMeasure::FileSize).empty());
    EXPECT_FALSE(reader.FolderTotal(tree.Path("a/x"), "*", TMeasure::FileSize, kRunTime));
    EXPECT_TRUE(reader.SubfolderTotals(tree.Path("a"), "*", TMeasure::FileSize, kRunTime).empty());

    ASSERT_EQ(walked.Sink->Finish(walked.Count), std::nullopt);
    writer.WaitIdle();
    ASSERT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
    EXPECT_EQ(reader.CountTimes(tree.Root(), "*", TMeasure::FileSize), std::vector<TCountTime>{kRunTime});
    for (const char *folder : {"", "a", "b/y", "c/z"})
        EXPECT_EQ(reader.FolderTotal(tree.Path(folder), "*", TMeasure::FileSize, kRunTime)->Total,
                  OracleTotal(tree.Path(folder)))
            << folder;
    EXPECT_EQ(Rows(file), 13);
    EXPECT_EQ(Runs(file), 1);
}

// However a run ends without being kept, the rows it wrote ahead go with
// it; a run kept beside it keeps all of its own.
TEST(StreamedRun, ARunNotKeptLeavesNothingBehind)
{
    struct TCase {
        const char *Name;
        // Ends the run that sink streams; may count again, as another run.
        std::function<void(TCountRowSink &sink, std::unique_ptr<THistoryWriter> &writer, const std::string &root)> End;
        long long RunsLeft;
    };
    const TCase cases[] = {
        {"dropped by its sink", [](TCountRowSink &sink, auto &, const std::string &) { sink.Drop(); }, 0},
        {"its writer closes first", [](TCountRowSink &, auto &writer, const std::string &) { writer.reset(); }, 0},
        {"another run begins before it ended",
         [](TCountRowSink &, auto &writer, const std::string &root) {
             const TWalked next = WalkStreamed(*writer, root, kRunTime + 1);
             ASSERT_EQ(next.Sink->Finish(next.Count), std::nullopt);
         },
         1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TempTree tree, state;
        ThreeByThree(tree);
        const std::string file = state.Path("history.sqlite");
        auto writer = std::make_unique<THistoryWriter>(file, AnHourLater);
        const TWalked walked = WalkStreamed(*writer, tree.Root());
        writer->WaitIdle();
        ASSERT_GT(Rows(file), 0); // there was something to leave behind

        c.End(*walked.Sink, writer, tree.Root());
        writer.reset(); // writes what is queued
        EXPECT_EQ(Runs(file), c.RunsLeft);
        EXPECT_EQ(Rows(file), 13 * c.RunsLeft);
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs WHERE measure = -1"), 0);
    }
}

// Another program may drop a run still being written (an older version's
// retention does not know such runs) or hold the write lock for a while;
// the run is then written whole at its end, from the rows its writer kept.
TEST(StreamedRun, ARunWhoseRowsAheadWereLostIsWrittenWholeAtItsEnd)
{
    struct TCase {
        const char *Name;
        bool HoldLock; // else drop the run meanwhile
    };
    for (const TCase c : {TCase{"dropped meanwhile", false}, TCase{"the history locked meanwhile", true}}) {
        SCOPED_TRACE(c.Name);
        TempTree tree, state;
        ThreeByThree(tree);
        const std::string file = state.Path("history.sqlite");
        THistoryWriter writer(file, AnHourLater);
        writer.OpenAhead();
        writer.WaitIdle(); // the tables exist
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        if (c.HoldLock) {
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        const TWalked walked = WalkStreamed(writer, tree.Root());
        writer.WaitIdle(); // with the lock held: each chunk's write fails after its wait
        EXPECT_EQ(sqlite3_exec(other, c.HoldLock ? "ROLLBACK" : "DELETE FROM counts; DELETE FROM runs;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);

        ASSERT_EQ(walked.Sink->Finish(walked.Count), std::nullopt);
        writer.WaitIdle();
        ASSERT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
        THistoryDatabase reader(file);
        EXPECT_EQ(reader.SubfolderTotals(tree.Path("b"), "*", TMeasure::FileSize, kRunTime).size(), 3u);
        EXPECT_EQ(reader.FolderTotal(tree.Root(), "*", TMeasure::FileSize, kRunTime)->Total, 900);
        EXPECT_EQ(Rows(file), 13);
        EXPECT_EQ(Runs(file), 1);
    }
}

// A crash leaves its run pending; it goes once no walk could still be
// writing it, and another writer's run under way stays.
TEST(StreamedRun, ARunACrashLeftPendingGoesADayLater)
{
    TempTree tree, state;
    ThreeByThree(tree);
    const std::string file = state.Path("history.sqlite");
    {
        THistoryWriter writer(file, AnHourLater);
        writer.OpenAhead();
    }
    const std::string day = std::to_string(THistoryDatabase::PendingKeptFor);
    const std::string now = std::to_string(AnHourLater());
    Exec(file, "INSERT INTO folders(id, parent, name) VALUES(500, 0, x'7a');"
               "INSERT INTO runs(id, time, filter, measure, folder) VALUES(70, " + now + " - " + day +
                   " - 1, 'crashed', -1, 500);"
               "INSERT INTO runs(id, time, filter, measure, folder) VALUES(71, " + now +
                   " - 60, 'under way', -1, 500);"
               "INSERT INTO counts(folder, run, total, unreadable) VALUES(500, 70, 1, 0), (500, 71, 2, 0);");

    THistoryWriter writer(file, AnHourLater);
    const TWalked walked = WalkStreamed(writer, tree.Root());
    ASSERT_EQ(walked.Sink->Finish(walked.Count), std::nullopt);
    writer.WaitIdle();
    ASSERT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs WHERE id = 70"), 0);
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM counts WHERE run = 70"), 0);
    EXPECT_EQ(QueryNumber(file, "SELECT total FROM counts WHERE run = 71"), 2);
    EXPECT_EQ(Runs(file), 2);
}
