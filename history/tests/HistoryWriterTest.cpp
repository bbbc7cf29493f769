#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "HistoryWriter.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

constexpr TCountTime kNow = 1'760'000'000;

TEST(HistoryWriter, WritesOffTheCallersThreadInOrder)
{
    TempTree state;
    const std::string file = state.Path("dirspan/history.sqlite");
    std::atomic<TCountTime> now{kNow};
    THistoryWriter writer(file, [&] { return now.load(); });
    // Submitted from two threads while the writer works.
    std::thread other([&] {
        for (int i = 0; i < 20; ++i)
            writer.Submit(TestBatch(kNow + 100 + i, "/e", {{"/e/x", i, 0}}));
    });
    for (int i = 0; i < 20; ++i)
        writer.Submit(TestBatch(kNow + i, "/d", {{"/d/a", i, 0}, {"/d", i, 0}}));
    writer.Submit(TestBatch(kNow, "/d", {})); // nothing to store
    other.join();
    writer.WaitIdle();
    EXPECT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
    EXPECT_FALSE(writer.TakeMessage());

    THistoryDatabase reader(file);
    EXPECT_EQ(reader.CountTimes("/d", "*", TMeasure::FileSize).size(), 20u);
    EXPECT_EQ(reader.CountTimes("/e/x", "*", TMeasure::FileSize).size(), 20u);
    EXPECT_EQ(reader.SubfolderTotals("/d", "*", TMeasure::FileSize, kNow + 19).at("/d/a").Total, 19);
}

TEST(HistoryWriter, ForgetDeletesAndTheNextRunStartsAfresh)
{
    TempTree state;
    const std::string file = state.Path("dirspan/history.sqlite");
    THistoryWriter writer(file, [] { return kNow; });
    writer.Submit(TestBatch(kNow - 5, "/d", {{"/d/a", 1, 0}}));
    std::string error;
    EXPECT_TRUE(writer.Forget(error)) << error;
    EXPECT_FALSE(std::filesystem::exists(file));
    writer.Submit(TestBatch(kNow, "/d", {{"/d/a", 2, 0}}));
    writer.WaitIdle();
    THistoryDatabase reader(file);
    EXPECT_EQ(reader.CountTimes("/d/a", "*", TMeasure::FileSize), std::vector<TCountTime>{kNow});
}

TEST(HistoryWriter, QueuedBatchesAreWrittenBeforeItStops)
{
    TempTree state;
    const std::string file = state.Path("history.sqlite");
    {
        THistoryWriter writer(file, [] { return kNow; });
        for (int i = 0; i < 5; ++i)
            writer.Submit(TestBatch(kNow + i, "/d", {{"/d/a", i, 0}}));
    }
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs"), 5);
}

} // namespace
