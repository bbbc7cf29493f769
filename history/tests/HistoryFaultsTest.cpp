#include "HistoryDatabase.h"
#include "HistoryTestSupport.h"
#include "HistoryWriter.h"
#include "InChild.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// Another program that holds the history open, as a second window does: a
// process of its own with one connection, which answers the queries it is
// sent with one number each, until it is told to close.
class TOtherProgram {
public:
    explicit TOtherProgram(const std::string &file)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            Serve(file, toChild[0], fromChild[1]);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
    }
    ~TOtherProgram() { Close(); }

    // The number the query gives; -1 when it fails.
    long long Ask(const std::string &sql)
    {
        const std::string line = sql + "\n";
        if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return -2;
        return std::stoll(ReadLine(from_));
    }
    void Close()
    {
        if (pid_ <= 0)
            return;
        ::close(to_);
        ::close(from_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    static std::string ReadLine(int fd)
    {
        std::string line;
        char c;
        while (::read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line.empty() ? "-3" : line;
    }
    [[noreturn]] static void Serve(const std::string &file, int in, int out)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // As the program's own connections.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, 2000);
        for (std::string sql; !(sql = ReadLine(in)).empty() && sql != "-3";) {
            sqlite3_stmt *statement = nullptr;
            long long value = -1;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                value = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
            const std::string line = std::to_string(value) + "\n";
            (void)!::write(out, line.data(), line.size());
        }
        sqlite3_close(db);
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

ino_t InodeOf(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Overwrites the database file from `from` bytes on, once the counts are all
// in it rather than in its log.
std::string Damage(const std::string &file, std::size_t from)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string content = ReadAll(file);
    std::fill(content.begin() + static_cast<std::ptrdiff_t>(from), content.end(), '\x5A');
    std::ofstream(file, std::ios::binary | std::ios::in) << content;
    return content;
}

// A damaged database that another program holds open. Nothing of it is
// renamed or removed under that program, which would leave it writing to a
// file no one reads, or let two databases share its -shm: the damaged
// content is copied aside and the database started anew in place, and the
// other program reads the new count on its open connection. A file that is
// no database at all cannot be started anew while another program holds
// it: it is left as it is, that is said, and it is started anew once the
// other program has closed it.
TEST(HistoryFaults, ADamagedDatabaseThatAnotherProgramHoldsIsStartedAnewInPlace)
{
    struct TCase {
        const char *What;
        std::size_t DamageFrom; // bytes kept at the start
    };
    for (const TCase &c : {TCase{"its tables damaged", 4096}, TCase{"no database at all", 0}}) {
        SCOPED_TRACE(c.What);
        TempTree state;
        const std::string file = state.Path("history.sqlite");
        {
            THistoryDatabase db(file);
            ASSERT_TRUE(db.Write(TestBatch(kNow - 10, "/d", {{"/d/a", 1, 0}}), kNow, {}).Ok());
        }
        TOtherProgram other(file);
        ASSERT_EQ(other.Ask("SELECT count(*) FROM runs"), 1);
        const std::string damaged = Damage(file, c.DamageFrom);
        const ino_t database = InodeOf(file), shared = InodeOf(file + "-shm");
        ASSERT_NE(shared, 0u);

        THistoryDatabase db(file);
        THistoryStatus status = db.Write(TestBatch(kNow, "/d", {{"/d/a", 7, 0}}), kNow, {});
        EXPECT_EQ(status.Fault, TFault::Corrupt) << status.Message;
        EXPECT_EQ(InodeOf(file), database);
        EXPECT_EQ(InodeOf(file + "-shm"), shared);
        if (c.DamageFrom == 0) {
            EXPECT_NE(status.Message.find("another program has it open"), std::string::npos) << status.Message;
            EXPECT_EQ(ReadAll(file), damaged);
            EXPECT_FALSE(std::filesystem::exists(file + ".corrupt"));
            other.Close();
            status = db.Write(TestBatch(kNow, "/d", {{"/d/a", 7, 0}}), kNow, {});
            EXPECT_EQ(status.Fault, TFault::Corrupt) << status.Message;
        }
        EXPECT_NE(status.Message.find(file + ".corrupt,"), std::string::npos) << status.Message;
        EXPECT_TRUE(ReadAll(file + ".corrupt") == damaged);
        EXPECT_EQ(db.FolderTotal("/d/a", "*", TMeasure::FileSize, kNow)->Total, 7);
        if (c.DamageFrom > 0) {
            EXPECT_EQ(other.Ask("SELECT count(*) FROM runs"), 1);
            EXPECT_EQ(other.Ask("SELECT total FROM counts"), 7);
        }
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM runs"), 1);
        EXPECT_EQ(QueryNumber(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    }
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

// A FIFO (or any other non-file) at the history's place would hold SQLite's
// first read forever: it is refused, named, and the file stays as it was.
TEST(HistoryFaults, AFifoInTheHistorysPlaceIsRefusedNotWaitedOn)
{
    TempTree state;
    const std::string file = state.Path("history.sqlite");
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    enum { kWrite, kRead };
    for (const int use : {kWrite, kRead}) {
        SCOPED_TRACE(use == kWrite ? "write" : "read");
        const std::optional<int> ended = ExitStatusInChild([&] {
            THistoryDatabase db(file);
            THistoryStatus status;
            if (use == kWrite)
                status = db.Write(TestBatch(kNow, "/d", {{"/d/a", 1, 0}}), kNow, {});
            else {
                db.CountTimes("/d", "*", TMeasure::FileSize);
                status = db.Status();
            }
            if (status.Ok())
                return 1;
            return status.Message.find(file) != std::string::npos &&
                           status.Message.find("not a regular file") != std::string::npos
                       ? 0
                       : 2;
        });
        ASSERT_TRUE(ended) << "the history waited on the FIFO";
        EXPECT_EQ(*ended, 0);
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}
