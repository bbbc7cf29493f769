#include "MainWindowFixture.h"

#include "Bar.h"
#include "BarGraph.h"
#include "ErrorReport.h"
#include "RoutineTrail.h"
#include "ShellTreeView.h"
#include "TempTree.h"
#include "TestMount.h"
#include "UrlOpener.h"
#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

const std::string kArrow = "   \xC2\xBB   ";

TEST_F(MainWindowTest, StartsIdleWithTheDesignTitle)
{
    auto w = Open({"/no/such/folder"});
    EXPECT_EQ(w->windowTitle(), "Dirspan (v" DIRSPAN_VERSION ")");
    EXPECT_EQ(Lines(w->BarGraph1->Title()), std::vector<std::string>{"Double click a location on the left"});
    EXPECT_FALSE(w->tmrParamExecute->isActive());
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    EXPECT_EQ(w->tbtnFileFilter->text(), "All Files");
    EXPECT_FALSE(w->panStatus->isVisible());
    EXPECT_TRUE(w->WorkingPath.empty());
    QTest::qWait(200);
    EXPECT_EQ(w->BarGraph1->Title().size(), 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MainWindowTest, RunShowsTitleAndBarsLargestFirst)
{
    auto w = Open();
    RunOn(*w, root);
    EXPECT_EQ(Lines(w->BarGraph1->Title()),
              (std::vector<std::string>{root, "Filter: All files", "Total Size: 3.06 Kb"}));
    std::vector<std::string> labels = BarLabels(*w);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], "2.93 Kb" + kArrow + "big");
    EXPECT_EQ(labels[1], "100.00 Bytes" + kArrow + "small");
    EXPECT_EQ(labels[2], "30.00 Bytes" + kArrow + "2 files");
    EXPECT_EQ(labels[3], "0.00 Bytes" + kArrow + "empty");

    // The arrows stand in one column: each label starts 100 pixels left of
    // its arrow's end, measured in the graph's font.
    w->BarGraph1->SetCanvasFont(w->BarGraph1->Font());
    for (TBar *bar : w->BarGraph1->Bars()) {
        const QString lead = bar->BarLabel().left(bar->BarLabel().indexOf(QChar(0xBB)) + 4);
        EXPECT_EQ(bar->XOffset(), 100 - w->BarGraph1->CanvasTextWidth(lead)) << bar->BarLabel().toStdString();
    }
    EXPECT_EQ(BarNamed(*w, "big")->StringData(), tree.Path("data/big"));
    EXPECT_EQ(BarNamed(*w, "files")->StringData(), "*" + root);
    EXPECT_DOUBLE_EQ(BarNamed(*w, "big")->Value(), 3000);
    ExpectIdle(*w);
    EXPECT_TRUE(reports.empty());

    // A folder with nothing that matches: three title lines, no bars.
    RunOn(*w, tree.Path("data/empty"));
    EXPECT_EQ(Lines(w->BarGraph1->Title()),
              (std::vector<std::string>{tree.Path("data/empty"), "Filter: All files", "Total Size: 0.00 Bytes"}));
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 0);

    // No working path yet: nothing changes on screen.
    RunOn(*w, "");
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), tree.Path("data/empty"));
    ExpectIdle(*w);
}

TEST_F(MainWindowTest, CancelDuringARun)
{
    auto w = Open();
    w->OnBeforeSubfolder = [&](std::size_t i) {
        EXPECT_FALSE(w->ToolBar1->isEnabled());
        if (i == 1)
            QTest::mouseClick(w->sbtnCancel, Qt::LeftButton);
    };
    RunOn(*w, root);
    const std::vector<std::string> title = Lines(w->BarGraph1->Title());
    ASSERT_EQ(title.size(), 4u);
    EXPECT_EQ(title[3], "Cancelled");
    // The bars it has: the first subfolder, the loose files, and any other
    // the workers had finished.
    std::map<std::string, double> cancelled;
    for (const TBar *bar : w->BarGraph1->Bars())
        cancelled[bar->StringData()] = bar->Value();
    EXPECT_GE(cancelled.size(), 2u);
    EXPECT_TRUE(cancelled.contains("*" + root));
    ExpectIdle(*w);

    // The next run starts afresh; what the cancelled one showed was whole.
    w->OnBeforeSubfolder = nullptr;
    RunOn(*w, root);
    EXPECT_EQ(w->BarGraph1->Title().size(), 3);
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 4);
    for (const TBar *bar : w->BarGraph1->Bars())
        if (cancelled.contains(bar->StringData())) {
            EXPECT_EQ(cancelled.at(bar->StringData()), bar->Value()) << bar->StringData();
        }
}

// A slow subfolder after quick ones: whenever the window handles events
// while the run waits for it, the panel names it and its position.
TEST_F(MainWindowTest, StatusNamesTheSubfolderBeingCounted)
{
    auto w = Open();
    const std::vector<std::string> folders = w->Engine.GetFolders(root);
    ASSERT_GE(folders.size(), 2u);
    const std::string slow = folders.back() + "/";
    std::atomic<bool> inSlow{false};
    w->Engine.BeforeListing = [&](const std::string &path) {
        if (path == slow) {
            inSlow = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    };
    struct Sample {
        QString label;
        int position;
        bool shown;
        QString counts;
    };
    std::vector<Sample> samples;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (inSlow)
            samples.push_back({w->lblCurrentFolder->text(), w->ProgressBar1->value(), w->panStatus->isVisible(),
                               w->lblRunCounts->text()});
    });
    sampler.start(2);
    RunOn(*w, root);
    sampler.stop();
    ASSERT_FALSE(samples.empty()) << "the window handled no event while the slow folder was counted";
    // The label and the position always agree, and the long wait is shown
    // under the slow folder's own name.
    for (const Sample &sample : samples) {
        // Before the first subfolder the run waits for the listing (no
        // name yet) or for the folder's own files (the folder's name).
        if (sample.position == 0)
            EXPECT_TRUE(sample.label.isEmpty() || sample.label.toStdString() == root) << sample.label.toStdString();
        else
            EXPECT_EQ(sample.label.toStdString(), folders[static_cast<std::size_t>(sample.position - 1)]);
    }
    EXPECT_EQ(samples.back().label.toStdString(), folders.back());
    EXPECT_EQ(samples.back().position, static_cast<int>(folders.size()));
    EXPECT_TRUE(samples.back().shown);
    // Beside the path: files matched, bytes counted and seconds so far.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9][0-9,.\u00A0 ]* files \u00B7 [0-9].* \u00B7 [0-9]+ s$"))
                    .match(samples.back().counts)
                    .hasMatch())
        << samples.back().counts.toStdString();
    ExpectIdle(*w);
}

TEST_F(MainWindowTest, ClosingTheWindowCancelsTheRun)
{
    auto w = Open();
    w->show();
    w->Engine.BeforeListing = [](const std::string &) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    w->OnBeforeSubfolder = [&](std::size_t i) {
        if (i == 0)
            w->close();
    };
    RunOn(*w, root);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Lines(w->BarGraph1->Title()).back(), "Cancelled");
    // The loose files are counted in any case; no subfolder was waited for.
    ASSERT_NE(BarNamed(*w, "files"), nullptr);
    EXPECT_DOUBLE_EQ(BarNamed(*w, "files")->Value(), 30);
}

TEST_F(MainWindowTest, AnErrorDuringARunRestoresTheWindowAndIsReported)
{
    auto w = Open();
    w->OnBeforeSubfolder = [](std::size_t i) {
        if (i == 1)
            throw std::runtime_error("disk on fire");
    };
    RunOn(*w, root);
    ExpectIdle(*w);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].ends_with("\r\ndisk on fire")) << reports[0];
    // The title holds only the path line: the error came before the totals.
    EXPECT_EQ(Lines(w->BarGraph1->Title()), std::vector<std::string>{root});
}

TEST_F(MainWindowTest, DoubleClickInTheTree)
{
    auto w = Open();
    auto doubleClickSelected = [&] {
        const QModelIndex index = w->ShellTreeView1->currentIndex();
        // The tree lists folders in the background; let it lay the row out.
        auto spot = [&] {
            const QRect rect = w->ShellTreeView1->visualRect(index);
            return QPoint(rect.left() + 2, rect.center().y());
        };
        EXPECT_TRUE(WaitFor([&] { return w->ShellTreeView1->viewport()->rect().contains(spot()); }));
        QTest::mouseClick(w->ShellTreeView1->viewport(), Qt::LeftButton, {}, spot());
        QTest::mouseDClick(w->ShellTreeView1->viewport(), Qt::LeftButton, {}, spot());
        QCoreApplication::processEvents();
    };
    // The computer node names no folder: nothing happens.
    doubleClickSelected();
    EXPECT_TRUE(w->WorkingPath.empty());
    EXPECT_EQ(w->BarGraph1->Title().size(), 1);

    // The first folder pushes nothing, the second pushes the first.
    w->ShellTreeView1->SetPath(tree.Path("data/small"));
    doubleClickSelected();
    EXPECT_EQ(w->WorkingPath, tree.Path("data/small"));
    EXPECT_TRUE(w->History.empty());
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), tree.Path("data/small"));
    w->ShellTreeView1->SetPath(root);
    doubleClickSelected();
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_EQ(w->History, std::vector<std::string>{tree.Path("data/small")});
    EXPECT_TRUE(w->tbtnBack->isEnabled());
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 4);
}

TEST_F(MainWindowTest, BarsBackAndHistory)
{
    auto w = Open();
    RunOn(*w, root);

    // The left button on a subfolder bar descends and pushes the folder.
    PressBar(BarNamed(*w, "big"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->WorkingPath, tree.Path("data/big"));
    EXPECT_EQ(w->History, std::vector<std::string>{root});
    EXPECT_TRUE(w->tbtnBack->isEnabled());
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), tree.Path("data/big"));
    w->BarGraph1->LayoutBars();

    // The loose-files bar opens the folder and pushes nothing.
    RunOn(*w, root);
    PressBar(BarNamed(*w, "files"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(root)));
    EXPECT_EQ(w->History, std::vector<std::string>{root});
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 4); // no run

    // Back returns to the pushed folder and empties the history.
    QTest::mouseClick(w->tbtnBack, Qt::LeftButton);
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_TRUE(w->History.empty());
    EXPECT_FALSE(w->tbtnBack->isEnabled());

    // History A, B, C with working path D: the second item gives B and
    // leaves A.
    const std::string a = tree.Path("data/big"), b = tree.Path("data/small"), c = tree.Path("data/empty");
    w->History = {a, b, c};
    w->WorkingPath = root;
    emit w->pmnuHistory->aboutToShow();
    ASSERT_EQ(w->pmnuHistory->actions().size(), 3);
    EXPECT_EQ(w->pmnuHistory->actions()[1]->text().toStdString(), b);
    w->pmnuHistory->actions()[1]->trigger();
    EXPECT_EQ(w->WorkingPath, b);
    EXPECT_EQ(w->History, std::vector<std::string>{a});
    EXPECT_TRUE(w->tbtnBack->isEnabled());
    EXPECT_EQ(w->BarGraph1->Title().first().toStdString(), b);

    // Explore opens the working folder; a vanished history folder is
    // still taken from the history, and the graph says it is gone.
    QTest::mouseClick(w->tbtnExplore, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QString::fromStdString(b)));
    fs::remove_all(a);
    QTest::mouseClick(w->tbtnBack, Qt::LeftButton);
    EXPECT_EQ(w->WorkingPath, a);
    EXPECT_TRUE(w->History.empty());
    EXPECT_EQ(Lines(w->BarGraph1->Title()), (std::vector<std::string>{a, "This folder no longer exists"}));
    EXPECT_EQ(w->BarGraph1->Bars().Count(), 0);
    ExpectIdle(*w);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MainWindowTest, RefreshCountsAgainForTheActiveFilterOnly)
{
    auto w = Open();
    RunOn(*w, root);
    tree.File("data/big/deep/new.bin", 1024 * 1024);
    RunOn(*w, root); // answered from the cache
    EXPECT_EQ(BarLabels(*w)[0], "2.93 Kb" + kArrow + "big");
    const std::string deep = tree.Path("data/big/deep/");
    w->Engine.AddToFolderCache(deep, "*.other", 77);

    QTest::mouseClick(w->tbtnRefresh, Qt::LeftButton);
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(BarLabels(*w)[0], "1.00 Mb" + kArrow + "big");
    EXPECT_EQ(w->Engine.FolderCache.at(deep).GetFilterSize("*.other"), 77);
}

TEST_F(MainWindowTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string odd = tree.Path("data/bad-\xFF\xFE name");
    tree.File("data/bad-\xFF\xFE name/f", 5000);
    auto w = Open();
    RunOn(*w, root);
    TBar *bar = BarNamed(*w, " name");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->StringData(), odd);
    PressBar(bar, Qt::LeftButton);
    EXPECT_EQ(w->WorkingPath, odd);
    EXPECT_EQ(w->BarGraph1->Title().size(), 3);
    EXPECT_EQ(w->BarGraph1->Title()[2].toStdString(), "Total Size: 4.88 Kb");
    QTest::mouseClick(w->tbtnExplore, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toEncoded().endsWith("/data/bad-%FF%FE%20name")) << opened[0].toEncoded().toStdString();
}

TEST_F(MainWindowTest, CommandLineFolderRunsOnceAfterStart)
{
    auto w = Open({root, "ignored"});
    EXPECT_EQ(w->WorkingPath, root);
    EXPECT_TRUE(w->tmrParamExecute->isActive());
    EXPECT_EQ(w->BarGraph1->Title().size(), 1);
    EXPECT_TRUE(WaitFor([&] { return w->BarGraph1->Title().size() == 3; }));
    EXPECT_FALSE(w->tmrParamExecute->isActive());
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    EXPECT_TRUE(w->History.empty());
    EXPECT_EQ(w->ShellTreeView1->SelectedPath(), root);
}

TEST_F(MainWindowTest, FilterFileIsReadAtStartAndWrittenAtClose)
{
    const std::string file = tree.Path("config/DirspanFilters.txt");
    WriteFile(file, "Images=*.jpg;*.gif\rTexts=*.txt\nMusic=*.mp3");
    {
        auto w = Open();
        EXPECT_EQ(w->Filters, (std::vector<std::string>{"Images=*.jpg;*.gif", "Texts=*.txt", "Music=*.mp3"}));
        // and "Edit Filters…" between two separators, "Size on Disk", "Hide Empty Folders", "Stay on
        // One File System", and the count history's separator and five items
        EXPECT_EQ(FilterMenuItems(*w).size(), 4 + 6 + 6);
        w->ActiveFilterIndex = 2;
        RunOn(*w, root);
        EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: Texts");
        std::vector<std::string> labels = BarLabels(*w);
        std::sort(labels.begin() + 2, labels.end()); // equal values stand in either order
        EXPECT_EQ(labels, (std::vector<std::string>{"100.00 Bytes" + kArrow + "small",
                                                    "10.00 Bytes" + kArrow + "1 files",
                                                    "0.00 Bytes" + kArrow + "big",
                                                    "0.00 Bytes" + kArrow + "empty"}));
        // Lines removed below the active position: all files.
        w->Filters.resize(1);
        RunOn(*w, root);
        EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: All files");
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(ReadFile(file), "Images=*.jpg;*.gif\r"); // the file's first line end
}

TEST_F(MainWindowTest, FailedSaveKeepsTheWindowOpen)
{
    const std::string file = tree.Path("config/DirspanFilters.txt");
    auto w = Open();
    w->Filters = {"Texts=*.txt"}; // an edit, which a close saves
    fs::create_directory(file); // nothing can be written in its place
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\r\nFormClose\r\n"), std::string::npos) << reports[0];
    fs::remove(file);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(ReadFile(file), "Texts=*.txt\r\n");
}

TEST_F(MainWindowTest, UnreadableFilterFileIsReportedAndTheWindowOpens)
{
    const std::string file = tree.Path("config/DirspanFilters.txt");
    fs::create_symlink("DirspanFilters.txt", file); // a loop: exists, cannot be read
    auto w = Open({root});
    EXPECT_TRUE(WaitFor([&] { return reports.size() == 1u; }));
    EXPECT_NE(reports[0].find("\r\nFormCreate\r\n"), std::string::npos) << reports[0];
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Filters.empty());
    EXPECT_FALSE(w->tbtnBack->isEnabled());
    // The remaining start-up steps were skipped: no command-line run.
    EXPECT_FALSE(w->tmrParamExecute->isActive());
}

} // namespace

namespace {

// du's own count of a folder: allocated bytes, each hard link once.
long long DuBytes(const std::string &folder)
{
    const std::string command = "du -s -B1 '" + folder + "'";
    FILE *pipe = ::popen(command.c_str(), "r");
    long long bytes = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lld", &bytes) != 1)
            bytes = -1;
        ::pclose(pipe);
    }
    return bytes;
}

TEST_F(MainWindowTest, SizeOnDiskIsAMeasureOfItsOwn)
{
    tree.SparseFile("data/big/sparse.img", std::int64_t(1) << 30);
    auto w = Open();
    RunOn(*w, root);
    const std::vector<std::string> filterLines = Lines(w->BarGraph1->Title());
    ASSERT_GE(filterLines.size(), 2u);
    EXPECT_EQ(filterLines[1], "Filter: All files");

    // The item after the filters and a separator.
    const QList<QAction *> items = w->pmnuFilters->actions();
    const auto sizeOnDiskItem = [&w] {
        for (QAction *item : w->pmnuFilters->actions())
            if (item->objectName() == "actSizeOnDisk")
                return item;
        return static_cast<QAction *>(nullptr);
    };
    QAction *sizeOnDisk = sizeOnDiskItem();
    ASSERT_NE(sizeOnDisk, nullptr);
    EXPECT_EQ(sizeOnDisk->text(), "Size on Disk");
    EXPECT_TRUE(items[items.indexOf(sizeOnDisk) - 1]->isSeparator());
    EXPECT_FALSE(sizeOnDisk->isChecked());
    sizeOnDisk->trigger();
    w->BarGraph1->LayoutBars();
    EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: All files (size on disk)");
    EXPECT_TRUE(sizeOnDiskItem()->isChecked());
    EXPECT_EQ(w->tbtnFileFilter->text(), "All Files");
    for (const TBar *bar : w->BarGraph1->Bars())
        if (bar->StringData()[0] != '*') {
            EXPECT_EQ(static_cast<long long>(bar->Value()), DuBytes(bar->StringData())) << bar->StringData();
        }

    // Refresh counts the measure shown; the file sizes stay cached.
    const std::string big = root + "/big/deep/";
    ASSERT_TRUE(w->Engine.FolderCache.contains(big));
    w->tbtnRefresh->click();
    EXPECT_TRUE(w->Engine.FolderCache.at(big).FilterHasSizeInfo("*"));

    sizeOnDiskItem()->trigger();
    EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: All files");
    EXPECT_EQ(BarNamed(*w, "big")->Value(), 3000.0 + (1 << 30));
}

TEST_F(MainWindowTest, StayOnOneFileSystemLeavesOutMountsWithAHint)
{
    tree.Folder("data/mnt");
    TestMount tmpfs("none", tree.Path("data/mnt"), "tmpfs", 0);
    if (!tmpfs.Error().empty())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << tmpfs.Error() << "): needs root";
    tree.File("data/mnt/t", 5000);
    auto w = Open();
    RunOn(*w, root);
    ASSERT_NE(BarNamed(*w, "mnt"), nullptr);
    EXPECT_EQ(BarNamed(*w, "mnt")->Value(), 5000.0);
    QAction *item = w->findChild<QAction *>("actOneFileSystem");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Stay on One File System");
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(w->findChild<QAction *>("actOneFileSystem")->isChecked());
    EXPECT_EQ(Lines(w->BarGraph1->Title())[1], "Filter: All files (one file system)");
    const TBar *mnt = BarNamed(*w, "mnt");
    ASSERT_NE(mnt, nullptr);
    EXPECT_EQ(mnt->Value(), 0.0);
    EXPECT_TRUE(mnt->Hint().endsWith("Other file system: not counted")) << mnt->Hint().toStdString();
    EXPECT_EQ(BarNamed(*w, "big")->Value(), 3000.0);
    // Back to crossing: the mount's total is counted again, not taken from
    // the other mode's cache.
    w->findChild<QAction *>("actOneFileSystem")->trigger();
    EXPECT_EQ(BarNamed(*w, "mnt")->Value(), 5000.0);
    EXPECT_FALSE(BarNamed(*w, "mnt")->Hint().contains("Other file system"));
}

TEST_F(MainWindowTest, IncompleteTotalsAreMarked)
{
    auto w = Open();
    // What a walk leaves for a folder with an unreadable folder below it.
    TUnreadable unreadable;
    unreadable.Add("/elsewhere/locked", EACCES);
    w->Engine.FolderCache.emplace(root + "/big/", TDirspan("*", 3000, TMeasure::FileSize, unreadable));
    RunOn(*w, root);
    EXPECT_EQ(Lines(w->BarGraph1->Title()),
              (std::vector<std::string>{root, "Filter: All files", "Total Size: 3.06 Kb",
                                        "Could not read 1 folder: totals are at least what is shown"}));
    const TBar *big = BarNamed(*w, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->BarLabel().startsWith(QStringLiteral("\u2265 2.93 Kb"))) << big->BarLabel().toStdString();
    EXPECT_NE(big->FontColour(), BarNamed(*w, "small")->FontColour());
    EXPECT_TRUE(big->Hint().endsWith("Could not read 1 folder:\n/elsewhere/locked (Permission denied)"))
        << big->Hint().toStdString();
    EXPECT_FALSE(BarNamed(*w, "small")->BarLabel().startsWith(QStringLiteral("\u2265")));
    // No label starts left of its bar, the mark included.
    for (const TBar *bar : w->BarGraph1->Bars())
        EXPECT_GE(bar->XOffset(), 0) << bar->BarLabel().toStdString();
}

} // namespace
