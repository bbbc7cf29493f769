#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "HistoryWriter.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>

namespace {

constexpr TCountTime kNow = 1'760'000'000;
using TFault = THistoryStatus::TFault;

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small tmpfs for one test, unmounted after. Mounting needs root (and a
// system that lets us); Mounted() says whether it worked.
class TSmallDisk {
public:
    explicit TSmallDisk(const std::string &options)
    {
        ok_ = ::mount("tmpfs", tree_.Root().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TSmallDisk()
    {
        if (ok_)
            ::umount2(tree_.Root().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return ok_; }
    std::string Path(const std::string &relative) const { return tree_.Path(relative); }
    bool ReadOnly()
    {
        return ::mount("tmpfs", tree_.Root().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    TempTree tree_;
    bool ok_ = false;
};

TEST(HistoryFaults, ALockHeldByAnotherConnectionLosesOnlyThatRun)
{
    TempTree state;
    const std::string file = state.Path("history.sqlite");
    THistoryDatabase db(file, 50);
    ASSERT_TRUE(db.Write(TestBatch(kNow - 10, "/d", {{"/d/a", 1, 0}}), kNow, {}).Ok());

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const THistoryStatus locked = db.Write(TestBatch(kNow, "/d", {{"/d/a", 2, 0}}), kNow, {});
    EXPECT_EQ(locked.Fault, TFault::Locked);
    EXPECT_FALSE(locked.Message.empty());
    // Readers are not held up by a writer in WAL mode.
    EXPECT_EQ(db.CountTimes("/d/a", "*", TMeasure::FileSize), std::vector<TCountTime>{kNow - 10});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(db.Write(TestBatch(kNow + 1, "/d", {{"/d/a", 3, 0}}), kNow, {}).Ok());
    EXPECT_EQ(db.CountTimes("/d/a", "*", TMeasure::FileSize), (std::vector<TCountTime>{kNow - 10, kNow + 1}));
}

TEST(HistoryFaults, ADamagedDatabaseIsMovedAsideNotEmptied)
{
    TempTree state;
    const std::string file = state.Path("history.sqlite");
    const std::string damaged(8192, '\x5A');
    std::ofstream(file, std::ios::binary) << damaged;

    {
        THistoryDatabase db(file);
        const THistoryStatus status = db.Write(TestBatch(kNow, "/d", {{"/d/a", 7, 0}}), kNow, {});
        EXPECT_EQ(status.Fault, TFault::Corrupt);
        EXPECT_NE(status.Message.find(file + ".corrupt"), std::string::npos) << status.Message;
        EXPECT_EQ(ReadAll(file + ".corrupt"), damaged);
        // The run went to a new database.
        EXPECT_EQ(db.FolderTotal("/d/a", "*", TMeasure::FileSize, kNow)->Total, 7);
    }

    // A second damaged file does not overwrite the first one moved aside.
    THistoryDatabase db(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "garbage, again";
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    EXPECT_EQ(db.Write(TestBatch(kNow, "/d", {{"/d/a", 7, 0}}), kNow, {}).Fault, TFault::Corrupt);
    EXPECT_EQ(ReadAll(file + ".corrupt"), damaged);
    EXPECT_EQ(ReadAll(file + ".corrupt-2").substr(0, 14), "garbage, again");
}

TEST(HistoryFaults, AReadOnlyFileSystem)
{
    TSmallDisk disk("size=1m,mode=0755");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    const std::string file = disk.Path("dirspan/history.sqlite");
    {
        THistoryDatabase db(file);
        ASSERT_TRUE(db.Write(TestBatch(kNow - 10, "/d", {{"/d/a", 1, 0}}), kNow, {}).Ok());
    }
    ASSERT_TRUE(disk.ReadOnly()) << std::strerror(errno);
    THistoryDatabase db(file);
    const THistoryStatus status = db.Write(TestBatch(kNow, "/d", {{"/d/a", 2, 0}}), kNow, {});
    EXPECT_EQ(status.Fault, TFault::ReadOnly) << status.Message;
    EXPECT_NE(status.Message.find("cannot be written"), std::string::npos) << status.Message;

    // A history that was never made cannot be made there either.
    THistoryDatabase none(disk.Path("elsewhere/history.sqlite"));
    EXPECT_EQ(none.Write(TestBatch(kNow, "/d", {{"/d/a", 2, 0}}), kNow, {}).Fault, TFault::ReadOnly);
}

TEST(HistoryFaults, AFullDiskLosesTheRunAndKeepsTheDatabase)
{
    TSmallDisk disk("size=256k,mode=0755");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    const std::string file = disk.Path("dirspan/history.sqlite");
    THistoryDatabase db(file);
    ASSERT_TRUE(db.Write(TestBatch(kNow - 10, "/d", {{"/d/a", 1, 0}}), kNow, {}).Ok());
    std::vector<TCountRow> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back({"/d/a/folder-with-a-rather-long-name-" + std::to_string(i), i, 0});
    const THistoryStatus status = db.Write(TestBatch(kNow, "/d", many), kNow, {});
    EXPECT_EQ(status.Fault, TFault::Full) << status.Message;
    EXPECT_EQ(status.Message, "Count history not saved: the disk is full");
    // What was there before is still there.
    EXPECT_EQ(db.CountTimes("/d/a", "*", TMeasure::FileSize), std::vector<TCountTime>{kNow - 10});
    EXPECT_TRUE(db.Status().Ok()) << db.Status().Message;
}

TEST(HistoryFaults, TheWriterSaysTheFirstFaultOnce)
{
    TempTree state;
    state.File("not-a-folder", 1);
    std::atomic<int> calls{0};
    std::string said;
    {
        THistoryWriter writer(state.Path("not-a-folder/dirspan/history.sqlite"), [] { return kNow; }, {},
                              [&](const std::string &message) {
                                  said = message;
                                  ++calls;
                              });
        for (int i = 0; i < 3; ++i)
            writer.Submit(TestBatch(kNow + i, "/d", {{"/d/a", i, 0}}));
        writer.WaitIdle();
        EXPECT_EQ(writer.LastStatus().Fault, TFault::Unavailable);
        const std::optional<std::string> message = writer.TakeMessage();
        ASSERT_TRUE(message);
        EXPECT_NE(message->find("not-a-folder"), std::string::npos) << *message;
        EXPECT_FALSE(writer.TakeMessage());
        writer.Submit(TestBatch(kNow + 9, "/d", {{"/d/a", 9, 0}}));
        writer.WaitIdle();
        EXPECT_FALSE(writer.TakeMessage());
    }
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(said.empty());
}

} // namespace
