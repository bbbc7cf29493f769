// Delete Permanently off the window's thread: its count and its removal
// show their progress while the window answers, Cancel stops them between
// two entries and says what was removed, a thread that cannot be made or a
// folder that does not answer costs the delete, never the window.
#include "FolderActionsFixture.h"

#include "DeleteProgress.h"
#include "EntryGate.h"
#include "TreeJob.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNames = 2021; // "many", 20 folders, 2,000 files

// Lets the event loop run until done(), for as long as a slowed removal of
// a few thousand files may take on a busy machine.
template <class F> bool WaitLong(F done)
{
    for (int i = 0; i < 3000 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

std::int64_t NamesBelow(const std::string &folder)
{
    std::int64_t names = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        ++names;
    return names;
}

// The numbers in a text, "1,234 of 2,?021 removed" giving 1234 and 2021.
std::vector<std::int64_t> Numbers(const QString &text)
{
    std::vector<std::int64_t> numbers;
    QString cleaned = text;
    cleaned.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    const QRegularExpression digits("\\d+");
    for (auto it = digits.globalMatch(cleaned); it.hasNext();)
        numbers.push_back(it.next().captured().toLongLong());
    return numbers;
}

class DeleteProgressTest : public FolderActionsTest {
protected:
    DeleteProgressTest()
    {
        for (int folder = 0; folder < 20; ++folder)
            for (int file = 0; file < 100; ++file)
                tree.File("data/many/d" + std::to_string(folder) + "/f" + std::to_string(file), 10);
    }

    // Each entry of a count or removal takes a moment more.
    static void SlowEntries(TfrmDirspan &w)
    {
        w.Actions->BeforeEntry = [] { std::this_thread::sleep_for(1ms); };
    }

    QMessageBox *AskToDeleteMany(TfrmDirspan &w)
    {
        FocusBar(w, "many");
        Press(Qt::Key_Delete, Qt::ShiftModifier);
        WaitLong([&] { return w.Actions->OpenConfirmation() != nullptr || !w.Actions->Busy(); });
        return w.Actions->OpenConfirmation();
    }

    // The progress window, once it shows a count above `above`.
    static TDeleteProgress *ProgressPast(const TfrmDirspan &w, std::int64_t above)
    {
        const auto shown = [&] {
            TDeleteProgress *progress = w.Actions->Progress();
            if (!progress || !progress->isVisible())
                return false;
            const std::vector<std::int64_t> numbers = Numbers(progress->Counts()->text());
            return !numbers.empty() && numbers.front() > above;
        };
        return WaitLong(shown) ? w.Actions->Progress() : nullptr;
    }

    // Every folder total the cache holds for all files is the disk's.
    static void ExpectCacheAsTheDisk(const TfrmDirspan &w)
    {
        for (const auto &[key, record] : w.Engine.FolderCache)
            for (const TDirspan::TFilterSize &total : record.FilterSizes) {
                if (total.Filter == "*" && total.Measure == TMeasure::FileSize) {
                    EXPECT_EQ(total.Value, OracleTotal(key.substr(0, key.size() - 1))) << key;
                }
            }
    }
};

TEST_F(DeleteProgressTest, ProgressShowsWhileTheWindowAnswers)
{
    auto w = OpenOnData();
    QMessageBox *question = AskToDeleteMany(*w);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->informativeText().contains(QRegularExpression("It holds 2,?000 files")));
    SlowEntries(*w);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    question->findChild<QPushButton *>("btnDeletePermanently")->click();

    TDeleteProgress *progress = ProgressPast(*w, 50);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->What()->text().toStdString(), "Deleting \u201Cmany\u201D\u2026");
    EXPECT_TRUE(QRegularExpression("^[\\d,]+ of 2,?021 removed$").match(progress->Counts()->text()).hasMatch())
        << progress->Counts()->text().toStdString();
    // The window's own timers fire and its counts move while the removal
    // goes on, under no wait cursor.
    const int ticksThen = ticks;
    const std::int64_t doneThen = Numbers(progress->Counts()->text()).front();
    EXPECT_TRUE(WaitLong([&] {
        return ticks > ticksThen + 5 && w->Actions->Progress() &&
               Numbers(w->Actions->Progress()->Counts()->text()).front() > doneThen;
    }));
    EXPECT_TRUE(w->Actions->Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(WaitLong([&] { return !w->Actions->Busy(); }));
    RunDeferredDeletes();
    EXPECT_EQ(w->Actions->Progress(), nullptr);
    EXPECT_FALSE(Exists(tree.Path("data/many")));
    EXPECT_EQ(w->Actions->NoteLabel()->text().toStdString(), "Deleted \u201Cmany\u201D permanently.");
    EXPECT_EQ(Bars(*w), FreshBars(root));
    ExpectCacheAsTheDisk(*w);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DeleteProgressTest, CancelStopsAndSaysHowManyWereRemoved)
{
    auto w = OpenOnData();
    QMessageBox *question = AskToDeleteMany(*w);
    ASSERT_NE(question, nullptr);
    SlowEntries(*w);
    question->findChild<QPushButton *>("btnDeletePermanently")->click();
    TDeleteProgress *progress = ProgressPast(*w, 100);
    ASSERT_NE(progress, nullptr);
    progress->CancelButton()->click();
    ASSERT_TRUE(WaitLong([&] { return !w->Actions->Busy(); }));
    RunDeferredDeletes();

    const QString note = w->Actions->NoteLabel()->text();
    EXPECT_TRUE(QRegularExpression("^Deleting \u201Cmany\u201D was cancelled: [\\d,]+ of 2,?021 removed\\.$")
                    .match(note)
                    .hasMatch())
        << note.toStdString();
    const std::int64_t removed = Numbers(note).front();
    EXPECT_GT(removed, 100);
    EXPECT_LT(removed, kNames);
    // What it says it removed is what is gone; the bars and the cache are
    // those of what is left.
    EXPECT_EQ(NamesBelow(tree.Path("data/many")), kNames - 1 - removed);
    EXPECT_EQ(Bars(*w), FreshBars(root));
    EXPECT_EQ(BarNamed(*w, "many")->Value(), static_cast<double>(OracleTotal(tree.Path("data/many"))));
    ExpectCacheAsTheDisk(*w);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DeleteProgressTest, CancelDuringTheCountAsksNothingAndDeletesNothing)
{
    auto w = OpenOnData();
    SlowEntries(*w);
    FocusBar(*w, "many");
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    TDeleteProgress *progress = ProgressPast(*w, 20);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->What()->text().toStdString(), "Counting what \u201Cmany\u201D holds\u2026");
    EXPECT_TRUE(QRegularExpression("^[\\d,]+ files counted$").match(progress->Counts()->text()).hasMatch())
        << progress->Counts()->text().toStdString();
    // Escape in the progress window is Cancel too.
    QTest::keyClick(progress, Qt::Key_Escape);
    ASSERT_TRUE(WaitLong([&] { return !w->Actions->Busy(); }));
    RunDeferredDeletes();
    EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);
    EXPECT_EQ(NamesBelow(tree.Path("data/many")), kNames - 1);
    // The window is free again: a run and another question.
    w->Actions->BeforeEntry = nullptr;
    RunOn(*w, root);
    EXPECT_EQ(Bars(*w), FreshBars(root));
    QMessageBox *question = AskToDeleteMany(*w);
    ASSERT_NE(question, nullptr);
    question->reject();
    RunDeferredDeletes();
}

// A thread that cannot be made, for the count or for the removal: the
// window says so, deletes nothing and stays usable.
TEST_F(DeleteProgressTest, NoThreadForTheCountOrTheRemovalDeletesNothing)
{
    for (const int failAt : {0, 1}) {
        SCOPED_TRACE(failAt == 0 ? "count" : "removal");
        auto w = OpenOnData();
        auto made = std::make_shared<int>(0);
        w->Actions->ThreadFactory = [made, failAt](std::function<void()> body) {
            if ((*made)++ >= failAt)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(body));
        };
        FocusBar(*w, "many");
        Press(Qt::Key_Delete, Qt::ShiftModifier);
        if (failAt == 1) {
            QMessageBox *question = DeleteQuestion(*w);
            ASSERT_NE(question, nullptr);
            question->findChild<QPushButton *>("btnDeletePermanently")->click();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(w->Actions->Busy());
        EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);
        QMessageBox *message = Shown<QMessageBox>("CannotStartMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains("Nothing was deleted."));
        CloseMessages();
        EXPECT_EQ(NamesBelow(tree.Path("data/many")), kNames - 1);
        RunOn(*w, root);
        EXPECT_EQ(Bars(*w), FreshBars(root));
    }
    EXPECT_TRUE(reports.empty());
}

// A folder that gives no answer while it is counted: after the stall time
// it is "not responding: not counted", the delete is refused, and the
// window does not wait for the thread.
TEST_F(DeleteProgressTest, AFolderThatDoesNotAnswerIsNotCountedAndNotDeleted)
{
    auto w = OpenOnData();
    auto gate = std::make_shared<TEntryGate>();
    gate->HoldAt = 30;
    w->Actions->BeforeEntry = [gate] { gate->Pass(); };
    w->Engine.StallTimeout = 300ms;
    const int abandoned = TTreeJob::Abandoned();
    FocusBar(*w, "many");
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_TRUE(WaitLong([&] { return !w->Actions->Busy(); }));
    RunDeferredDeletes();
    EXPECT_EQ(TTreeJob::Abandoned(), abandoned + 1);
    EXPECT_EQ(w->Actions->OpenConfirmation(), nullptr);
    QMessageBox *message = Shown<QMessageBox>("NotRespondingMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains("is not responding: not counted. Nothing was deleted."))
        << message->text().toStdString();
    EXPECT_TRUE(message->text().contains(QString::fromStdString(tree.Path("data/many/"))));
    CloseMessages();
    EXPECT_EQ(NamesBelow(tree.Path("data/many")), kNames - 1);
    w->Actions->BeforeEntry = nullptr;
    RunOn(*w, root);
    EXPECT_EQ(Bars(*w), FreshBars(root));
    // The thread, let go, ends on its own and deletes nothing.
    gate->Release();
    while (gate.use_count() > 1)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(NamesBelow(tree.Path("data/many")), kNames - 1);
}

// Closing the window while a delete runs: it stops between two entries, the
// cache is told what went, and standard error says how far it got.
TEST_F(DeleteProgressTest, ClosingTheWindowStopsTheDeleteAndSaysHowFarItGot)
{
    auto w = OpenOnData();
    QMessageBox *question = AskToDeleteMany(*w);
    ASSERT_NE(question, nullptr);
    SlowEntries(*w);
    question->findChild<QPushButton *>("btnDeletePermanently")->click();
    ASSERT_NE(ProgressPast(*w, 50), nullptr);

    std::fflush(stderr);
    const std::string errorFile = tree.Path("stderr.txt");
    const int saved = ::dup(2);
    const int file = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    w->close();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);

    EXPECT_FALSE(w->Actions->Busy());
    const std::string said = ReadFile(errorFile);
    const std::string start = "dirspan: deleting " + tree.Path("data/many") + " stopped as the window closed: ";
    ASSERT_TRUE(said.starts_with(start)) << said;
    const std::vector<std::int64_t> numbers = Numbers(QString::fromStdString(said.substr(start.size())));
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers[1], kNames);
    EXPECT_EQ(NamesBelow(tree.Path("data/many")), kNames - 1 - numbers[0]);
    EXPECT_FALSE(w->Engine.FolderCache.contains(tree.Path("data/many/")));
    ExpectCacheAsTheDisk(*w);
}

} // namespace
