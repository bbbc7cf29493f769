/*
 * Plays the window's part towards the count history: a folder is counted by a scanner, compared
 * with an earlier kept count, then recorded in an SQLite file in a temporary tree. The tests move
 * a shared clock by hand to set sessions and runs apart, and read the file through a second
 * database object to see what was really kept. What they pin down is when a run adds a count,
 * which earlier count it is measured against, and what happens when the writer has no thread or
 * the file cannot be made.
 */
#include "BarHint.h"
#include "DayLength.h"
#include "HistoryDatabase.h"
#include "TempTree.h"
#include "WindowHistory.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

const TCountTime kDec3 = 1796299200; // 3 Dec 2026, 12:00 UTC

// The clock of a test: moved by hand.
struct TTestClock {
    // Shared with the function Clock() hands out, so that a history already built sees the time
    // move, and atomic so that another thread may read it meanwhile.
    std::shared_ptr<std::atomic<TCountTime>> Now = std::make_shared<std::atomic<TCountTime>>(kDec3);
    THistoryClock Clock() const
    {
        return [now = Now] { return now->load(); };
    }
};

class WindowHistoryTest : public ::testing::Test {
protected:
    // The hints name calendar days, which depend on the time zone; in UTC the start time falls at
    // noon on 3 Dec wherever the test runs. The C library takes up the changed variable at
    // tzset().
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }

    // Every history a test builds from these options uses the same two files and the same clock,
    // so a second one finds what the first has left, as a new session would.
    TWindowHistory::TOptions Options() const
    {
        return {state.Path("state/dirspan/history.sqlite"), state.Path("config/dirspan.conf"), clock.Clock()};
    }

    // A run as the window makes it: counted with the window's scanner, kept,
    // then compared.
    TCountComparison Run(TWindowHistory &history, TFolderScanner &engine, const std::string &folder,
                         TFolderCount &count, std::vector<TBarText> &bars,
                         std::optional<TCountTime> chosen = std::nullopt)
    {
        // Taken once, before the count, so that comparing and recording speak of the same moment.
        const TCountTime runTime = history.Now();
        CountFolder(engine, folder, true, "*", count, {});
        bars = MakeBarTexts(folder, count);
        // Compared before it is recorded, so that the run is measured against what was kept
        // earlier and not against itself.
        TCountComparison comparison = history.Compare(folder, "*", TMeasure::FileSize, count, bars, runTime, chosen);
        history.Record(engine, folder, "*", TMeasure::FileSize, count, runTime);
        // Recording may still be under way on the writer's thread; without the wait a test reading
        // the database next could miss the new count.
        history.WaitIdle();
        return comparison;
    }

    // Gives each entry as "name: hint |label". The name is what follows the last slash or star of
    // the path, or the whole path if it has neither, as npos + 1 is 0.
    static std::vector<std::string> Hints(const TCountComparison &comparison, TCountTime now)
    {
        std::vector<std::string> hints;
        for (const auto &[path, change] : comparison.ByBar)
            hints.push_back(path.substr(path.find_last_of("/*") + 1) + ": " +
                            ChangeSinceLine(change, comparison.Time, now).toStdString() + " |" +
                            ChangeLabelText(change).toStdString());
        return hints;
    }

    TempTree state;
    TTestClock clock;
};

TEST_F(WindowHistoryTest, TwoSessionsOnAChangingTree)
{
    TempTree tree;
    tree.File("keep/a", 1000);
    tree.File("grow/b", 100);
    tree.File("gone/x", 50);
    tree.File("old-name/y", 70);
    tree.File("shrink/s1", 3000);
    tree.File("shrink/s2", 2000);
    tree.File("loose", 10);
    const std::string root = tree.Root();
    {
        // Ends with its block, so the second history further down is a new session that knows the
        // first only through the files.
        TWindowHistory history(Options());
        TFolderScanner engine;
        TFolderCount count;
        std::vector<TBarText> bars;
        const TCountComparison first = Run(history, engine, root, count, bars);
        EXPECT_FALSE(first.Found);
    }
    tree.SparseFile("grow/c", 1288490189); // 1.20 Gb
    std::filesystem::remove_all(tree.Path("gone"));
    std::filesystem::rename(tree.Path("old-name"), tree.Path("new-name"));
    std::filesystem::remove(tree.Path("shrink/s2"));
    *clock.Now += 12 * kDay;

    TWindowHistory history(Options());
    TFolderScanner engine;
    TFolderCount count;
    std::vector<TBarText> bars;
    const TCountComparison second = Run(history, engine, root, count, bars);
    ASSERT_TRUE(second.Found);
    EXPECT_EQ(second.Time, kDec3);
    std::vector<std::string> hints = Hints(second, *clock.Now);
    std::sort(hints.begin(), hints.end());
    // The removed folder has no bar and so no line. The entry under the root's own name is
    // unchanged although the tree grew, since it stands for the loose file of 10 bytes and not for
    // the total. The shrink folder went from 5000 to 3000 bytes, and 2000 / 1024 gives 1.95 Kb.
    EXPECT_EQ(hints, (std::vector<std::string>{
                         std::string(root.substr(root.find_last_of('/') + 1)) +
                             ": unchanged since 3 Dec 2026, 12 days ago |",
                         "grow: +1.20 Gb since 3 Dec 2026, 12 days ago |  +1.20 Gb",
                         "keep: unchanged since 3 Dec 2026, 12 days ago |",
                         "new-name: new since 3 Dec 2026, 12 days ago |  +70.00 Bytes",
                         "shrink: -1.95 Kb since 3 Dec 2026, 12 days ago |  -1.95 Kb",
                     }));
    const TCountChange &grow = second.ByBar.at(root + "/grow");
    EXPECT_EQ(ChangeColour(grow), QColor(0xD9, 0x6B, 0x00));
    EXPECT_EQ(ChangeColour(second.ByBar.at(root + "/shrink")), QColor(0x1E, 0x8C, 0x3A));

    // Descending into a subfolder the cache answers: compared with the count
    // before this session's, and not kept again.
    *clock.Now += 3600;
    THistoryDatabase reader(history.File());
    const std::size_t before = reader.CountTimes(root + "/grow", "*", TMeasure::FileSize).size();
    TFolderCount inner;
    const TCountComparison descended = Run(history, engine, root + "/grow", inner, bars);
    EXPECT_TRUE(descended.Found);
    EXPECT_EQ(descended.Time, kDec3);
    EXPECT_EQ(reader.CountTimes(root + "/grow", "*", TMeasure::FileSize).size(), before);
    // The dates to choose from: before this session's count.
    EXPECT_EQ(history.EarlierCounts(root, "*", TMeasure::FileSize, *clock.Now), std::vector<TCountTime>{kDec3});

    // After Refresh the cache counts afresh, and that count is kept.
    history.CacheCleared("*", TMeasure::FileSize);
    // Without this the scanner would answer for the subfolder from its cache and miss the 24 bytes
    // added to it below.
    engine.ClearFolderCache("*", TMeasure::FileSize);
    *clock.Now += 3600;
    tree.File("keep/more", 24);
    TFolderCount again;
    const TCountComparison refreshed = Run(history, engine, root, again, bars);
    // The clock now stands two hours past this time, but the descent in between was not kept.
    EXPECT_EQ(refreshed.Time, kDec3 + 12 * kDay); // the last count, this session's first
    EXPECT_EQ(ChangeSinceLine(refreshed.ByBar.at(root + "/keep"), refreshed.Time, *clock.Now).toStdString(),
              "+24.00 Bytes since 15 Dec 2026, today");
    // Compare With…: an earlier date chosen.
    const TCountComparison chosen = Run(history, engine, root, again, bars, kDec3);
    // Against the first session's 1000 bytes the folder now has 1024, hence the difference of 24.
    EXPECT_EQ(chosen.Time, kDec3);
    EXPECT_EQ(chosen.ByBar.at(root + "/keep").Delta, 24);
}

// A window at the process's thread limit: the writer gets no thread, and
// the counts are kept on the window's own, without a fault to say.
TEST_F(WindowHistoryTest, AWriterWithoutAThreadKeepsTheCountsAllTheSame)
{
    TempTree tree;
    tree.File("a/x", 5);
    tree.File("b/y", 7);
    int refused = 0;
    TWindowHistory::TOptions options = Options();
    // Fails as std::thread does when the system refuses a thread, with EAGAIN in a system_error.
    options.ThreadFactory = [&](std::function<void()>) -> std::thread {
        ++refused;
        throw std::system_error(EAGAIN, std::generic_category(), "thread");
    };
    TWindowHistory history(options);
    QSignalSpy faults(&history, &TWindowHistory::Fault);
    TFolderScanner engine;
    TFolderCount count;
    std::vector<TBarText> bars;
    Run(history, engine, tree.Root(), count, bars);
    // Shows that a thread was asked for and refused, so the counts read below were written without
    // one.
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(count.RunningTotal, 12);

    THistoryDatabase reader(history.File());
    const std::vector<TCountTime> times = reader.CountTimes(tree.Root(), "*", TMeasure::FileSize);
    // Stops the test if the count is absent, as the totals below are dereferenced without a
    // further check.
    ASSERT_EQ(times, std::vector<TCountTime>{kDec3});
    EXPECT_EQ(reader.FolderTotal(tree.Path("b"), "*", TMeasure::FileSize, kDec3)->Total, 7);
    EXPECT_EQ(reader.FolderTotal(tree.Root(), "*", TMeasure::FileSize, kDec3)->Total, 12);
    // A fault sent from another thread would arrive only through the event loop; without this the
    // zero below could mean one not yet delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(faults.count(), 0);
    QString error;
    EXPECT_TRUE(history.Forget(error)) << error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(history.File()));
}

// A descent the cache answers whole keeps nothing again; once a folder
// deep below has changed in the cache, or was counted while nothing was
// kept, the next such descent keeps the new totals.
TEST_F(WindowHistoryTest, ADescentTheCacheAnswersKeepsOnlyWhatIsNew)
{
    TempTree tree;
    tree.File("a/deep/gone/x", 500);
    tree.File("a/deep/stay/y", 70);
    tree.File("a/other/z", 9);
    const std::string root = tree.Root();
    TWindowHistory history(Options());
    TFolderScanner engine;
    TFolderCount count;
    std::vector<TBarText> bars;
    Run(history, engine, root, count, bars);
    THistoryDatabase reader(history.File());
    // The number of counts kept for the subfolder: it grows only when a run has kept a new total
    // for it.
    const auto runsOfA = [&] { return reader.CountTimes(root + "/a", "*", TMeasure::FileSize).size(); };
    ASSERT_EQ(runsOfA(), 1u);

    *clock.Now += 60;
    Run(history, engine, root + "/a", count, bars);
    EXPECT_EQ(count.FoldersListed, 1u); // the cache answered every subfolder
    EXPECT_EQ(runsOfA(), 1u);

    std::filesystem::remove_all(tree.Path("a/deep/gone"));
    // The cache has to lose the folder as well. The next run lists only the folder it is asked for
    // and takes those below from the cache, which would otherwise still say 570 for "deep" instead
    // of 70.
    engine.CutFolder(tree.Path("a/deep/gone"));
    *clock.Now += 60;
    Run(history, engine, root + "/a", count, bars);
    EXPECT_EQ(count.FoldersListed, 1u);
    ASSERT_EQ(runsOfA(), 2u);
    EXPECT_EQ(reader.FolderTotal(tree.Path("a/deep"), "*", TMeasure::FileSize, *clock.Now)->Total, 70);

    // Counted afresh while nothing is kept; then kept again.
    history.SetRecording(false);
    tree.File("a/deep/stay/more", 30);
    engine.ClearFolderCache("*", TMeasure::FileSize);
    *clock.Now += 60;
    // Brings the new file into the cache while recording is off, so the database still has 70 for
    // "stay" and the cache 100.
    Run(history, engine, root, count, bars);
    history.SetRecording(true);
    *clock.Now += 60;
    Run(history, engine, root + "/a", count, bars);
    // Only the top folder was listed, so the 100 kept for "stay" came from the cache and not from
    // a fresh look at the disk.
    EXPECT_EQ(count.FoldersListed, 1u);
    EXPECT_EQ(reader.FolderTotal(tree.Path("a/deep/stay"), "*", TMeasure::FileSize, *clock.Now)->Total, 100);
}

TEST_F(WindowHistoryTest, IncompleteTotalsSayAtLeast)
{
    // The bound adds the words "at least", and 2048 bytes read as 2.00 Kb; a default-made change,
    // as in the second check, gives an empty line.
    const TCountChange partial{TCountChange::TKind::Changed, 2048, TCountChange::TBound::AtLeast};
    EXPECT_EQ(ChangeSinceLine(partial, kDec3, kDec3 + kDay).toStdString(), "at least +2.00 Kb since 3 Dec 2026, yesterday");
    EXPECT_EQ(ChangeSinceLine(TCountChange{}, kDec3, kDec3).toStdString(), "");
}

TEST_F(WindowHistoryTest, SettingsAreRememberedAndRecordingCanBeOff)
{
    TempTree tree;
    tree.File("a/x", 5);
    {
        // Destroyed before the next history is built, so the values found there can only have come
        // from the settings file.
        TWindowHistory history(Options());
        EXPECT_TRUE(history.Recording());
        EXPECT_FALSE(history.ShowChanges());
        EXPECT_FALSE(history.SortByChange());
        history.SetShowChanges(true);
        history.SetSortByChange(true);
        history.SetRecording(false);
    }
    TWindowHistory history(Options());
    EXPECT_TRUE(history.ShowChanges());
    EXPECT_TRUE(history.SortByChange());
    EXPECT_FALSE(history.Recording());
    TFolderScanner engine;
    TFolderCount count;
    std::vector<TBarText> bars;
    Run(history, engine, tree.Root(), count, bars);
    // With recording off the run does not even create the database file.
    EXPECT_FALSE(std::filesystem::exists(history.File()));
}

TEST_F(WindowHistoryTest, AFaultIsSaidOnceAndForgetDeletes)
{
    TempTree tree;
    tree.File("a/x", 5);
    // A plain file under the name of a folder the database path needs, so that the folder cannot
    // be made and saving fails.
    state.File("state", 1); // where the history's folder should be
    TWindowHistory history(Options());
    QSignalSpy faults(&history, &TWindowHistory::Fault);
    TFolderScanner engine;
    for (int i = 0; i < 3; ++i) {
        TFolderCount count;
        std::vector<TBarText> bars;
        // Both are cleared on each pass so that every run has a fresh count to keep and meets the
        // obstacle again; otherwise a single fault would not show that repeats are held back.
        history.CacheCleared();
        engine.ClearFolderCache();
        Run(history, engine, tree.Root(), count, bars);
        ASSERT_EQ(count.Rows.size(), 1u);
        EXPECT_EQ(count.Rows[0].Total, 5); // the run is as ever
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(faults.count(), 1);
    EXPECT_TRUE(faults.at(0).at(0).toString().startsWith("Count history not saved: "));

    // With the obstacle gone, the same history object has to start saving again, without a new
    // session.
    std::filesystem::remove(state.Path("state"));
    TFolderCount count;
    std::vector<TBarText> bars;
    history.CacheCleared();
    engine.ClearFolderCache();
    Run(history, engine, tree.Root(), count, bars);
    ASSERT_TRUE(std::filesystem::exists(history.File()));
    QString error;
    EXPECT_TRUE(history.Forget(error)) << error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(history.File()));
}

} // namespace
