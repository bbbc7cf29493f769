/*
 * Checks the writer that takes batches from callers and stores them in the history, normally on a
 * thread of its own. Tests submit batches, wait with WaitIdle or let the destructor finish the
 * queue, then read the file through a separate connection. The clock, the fault callback and the
 * way a thread is started are passed in, so a test can fix the time and also play a process that
 * gets no thread.
 */
#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "HistoryWriter.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// What std::thread does in a process at its thread limit (ulimit -u).
std::thread RefuseThread(std::function<void()>)
{
    throw std::system_error(EAGAIN, std::generic_category(), "Resource temporarily unavailable");
}

TEST(HistoryWriter, WritesOffTheCallersThreadInOrder)
{
    TempTree state;
    const std::string file = state.Path("dirspan/history.sqlite");
    // Atomic because the writer may call the clock from its own thread.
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
    // Joined before WaitIdle: until then the other thread could still submit, and an idle writer
    // would not mean that all forty batches are stored.
    other.join();
    writer.WaitIdle();
    EXPECT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;
    EXPECT_FALSE(writer.TakeMessage());

    THistoryDatabase reader(file);
    EXPECT_EQ(reader.CountTimes("/d", "*", TMeasure::FileSize).size(), 20u);
    EXPECT_EQ(reader.CountTimes("/e/x", "*", TMeasure::FileSize).size(), 20u);
    // The last batch for /d has i = 19, so both its time offset and its total are 19.
    EXPECT_EQ(reader.SubfolderTotals("/d", "*", TMeasure::FileSize, kNow + 19).at("/d/a").Total, 19);
}

TEST(HistoryWriter, ForgetDeletesAndTheNextRunStartsAfresh)
{
    TempTree state;
    const std::string file = state.Path("dirspan/history.sqlite");
    THistoryWriter writer(file, [] { return kNow; });
    writer.Submit(TestBatch(kNow - 5, "/d", {{"/d/a", 1, 0}}));
    std::string error;
    // Called without waiting first, so the batch before it may still be queued. Either way it must
    // not turn up afterwards, which the single time at the end confirms.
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
        // No WaitIdle here: leaving the scope destroys the writer, and its destructor must store
        // what is still queued before the runs are counted.
        THistoryWriter writer(file, [] { return kNow; });
        for (int i = 0; i < 5; ++i)
            writer.Submit(TestBatch(kNow + i, "/d", {{"/d/a", i, 0}}));
    }
    EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs"), 5);
}

// No thread to be had: each batch is written on the thread that submits it,
// before Submit returns, and everything else works as with a thread.
TEST(HistoryWriter, WithoutAThreadItWritesOnTheCallersThread)
{
    TempTree state;
    const std::string file = state.Path("dirspan/history.sqlite");
    {
        THistoryWriter writer(file, [] { return kNow; }, {}, {}, RefuseThread);
        EXPECT_FALSE(writer.HasThread());
        writer.OpenAhead();
        writer.Submit(TestBatch(kNow, "/d", {{"/d/a", 1, 0}, {"/d", 1, 0}}));
        // Read straight after Submit, before WaitIdle, so the row can only be there if Submit
        // itself wrote it.
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs"), 1);
        writer.WaitIdle();
        EXPECT_TRUE(writer.LastStatus().Ok()) << writer.LastStatus().Message;

        std::string error;
        EXPECT_TRUE(writer.Forget(error)) << error;
        EXPECT_FALSE(std::filesystem::exists(file));
        // Forget has removed the file, so this write has to make the database again.
        writer.Submit(TestBatch(kNow + 1, "/d", {{"/d/a", 2, 0}}));
    }
    THistoryDatabase reader(file);
    EXPECT_EQ(reader.CountTimes("/d/a", "*", TMeasure::FileSize), std::vector<TCountTime>{kNow + 1});

    // A fault is said once, on the submitting thread.
    state.File("not-a-folder", 1);
    // Needs no lock, as the callback is expected on this thread only; the recorded ids check that.
    std::vector<std::thread::id> saidOn;
    // The parent of the database path is a regular file, so the history can never be opened there.
    THistoryWriter failing(state.Path("not-a-folder/history.sqlite"), [] { return kNow; }, {},
                           [&](const std::string &) { saidOn.push_back(std::this_thread::get_id()); }, RefuseThread);
    for (int i = 0; i < 2; ++i)
        failing.Submit(TestBatch(kNow + i, "/d", {{"/d/a", i, 0}}));
    // Two batches fail, yet one id is recorded.
    EXPECT_EQ(saidOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(failing.LastStatus().Fault, THistoryStatus::TFault::Unavailable);
    // Telling the callback does not use up the message; it can still be taken here.
    ASSERT_TRUE(failing.TakeMessage());
}

} // namespace
