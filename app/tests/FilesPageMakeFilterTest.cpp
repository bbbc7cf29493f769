// Make Filter on the Types page: a filter for one type, named by the user,
// added to the filter file and counted with at once.
#include "FilesPageFixture.h"

namespace {

TEST_F(FilesPageTest, MakeFilterAddsTheTypesFilterAndCountsWithIt)
{
    tree.File("data/small/c.TXT", 5);
    const std::string file = tree.Path("config/DirspanFilters.txt");
    const struct {
        std::string before, after, active;
    } cases[] = {
        {"", "TXT=*.TXT;*.txt\r\n", "TXT"},
        {"Text=*.txt\r\n", "Text=*.txt\r\nTXT=*.TXT;*.txt\r\n", "TXT"},
        // The name is taken by another filter: the new one gets a number.
        {"txt=*.doc\r\n", "txt=*.doc\r\nTXT (2)=*.TXT;*.txt\r\n", "TXT (2)"},
        // The same filter is there already: it is chosen, not added again.
        {"Pics=*.jpg\r\ntxt=*.TXT;*.txt\r\n", "Pics=*.jpg\r\ntxt=*.TXT;*.txt\r\n", "txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        std::remove(file.c_str());
        if (!c.before.empty())
            WriteFile(file, c.before);
        auto w = Open();
        RunOn(*w, root);
        TFilesPage &page = *w->FilesPage;
        const int row = RowOf(page.TypeRows, "txt");
        ASSERT_GE(row, 0);
        page.tblTypes->setCurrentIndex(page.TypeRows->index(row, 0));
        QTest::mouseClick(page.btnMakeFilter, Qt::LeftButton);
        EXPECT_EQ(w->GetActiveFilterName(), c.active);
        EXPECT_EQ(w->tbtnFileFilter->text().toStdString(), c.active);
        // The run with the new filter: only the text files.
        EXPECT_EQ(Column(page.TypeRows, 0), (std::vector<std::string>{"txt"}));
        EXPECT_EQ(Column(page.FileRows, 2), (std::vector<std::string>{"b.txt", "loose1.txt", "c.TXT"}));
        w->close();
        EXPECT_EQ(ReadFile(file), c.after);
    }
    // Names without an extension cannot be a pattern.
    tree.File("data/README", 1);
    auto w = Open();
    RunOn(*w, root);
    TFilesPage &page = *w->FilesPage;
    const std::size_t filters = w->Filters.size();
    page.MakeFilter(RowOf(page.TypeRows, "(no extension)"));
    EXPECT_EQ(w->Filters.size(), filters);
    EXPECT_TRUE(page.lblTypes->text().contains("without an extension"));
}

TEST_F(FilesPageTest, MakeFilterAsksForTheNameOfferingTheTypes)
{
    tree.File("data/small/c.TXT", 5);
    const std::string file = tree.Path("config/DirspanFilters.txt");
    const struct {
        const char *name;
        std::optional<QString> answer;
        std::string after; // the filter file after the window closed
    } cases[] = {
        {"the name offered", QString("TXT"), "TXT=*.TXT;*.txt\r\n"},
        {"a name of the user's", QString(" Plain  text "), "Plain text=*.TXT;*.txt\r\n"},
        {"a name that would break the line", QString("a=b\nc"), "a-b c=*.TXT;*.txt\r\n"},
        {"Cancel", std::nullopt, ""},
        {"an empty name", QString("  "), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(file.c_str());
        auto w = Open();
        RunOn(*w, root);
        TFilesPage &page = *w->FilesPage;
        std::vector<QString> offered;
        page.AskFilterName = [&](const QString &name) {
            offered.push_back(name);
            return c.answer;
        };
        const std::string before = w->tbtnFileFilter->text().toStdString();
        page.MakeFilter(RowOf(page.TypeRows, "txt"));
        RunDeferredDeletes();
        EXPECT_EQ(offered, std::vector<QString>{"TXT"});
        if (c.after.empty()) {
            EXPECT_EQ(w->tbtnFileFilter->text().toStdString(), before) << "nothing was added or chosen";
        }
        w->close();
        EXPECT_EQ(std::filesystem::exists(file) ? ReadFile(file) : std::string(), c.after);
    }
}

// Opening or saving a scan runs without the bars' run: a Make Filter then
// could only choose a filter over bars counted with another.
TEST_F(FilesPageTest, MakeFilterIsOffWhileAScanIsOpenedOrSaved)
{
    // Enough entries that the load lets the window handle its events.
    std::string scan = "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1796299200,"
                       "\"hostname\":\"server1\"},\n[{\"name\":\"/srv/many\"}";
    for (int i = 0; i < 20000; ++i)
        scan += ",\n{\"name\":\"f" + std::to_string(i) + ".txt\",\"asize\":1}";
    scan += "]]\n";
    tree.Folder("scans");
    WriteFile(tree.Path("scans/many.json"), scan);
    auto w = Open();
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"Save Scan", [&] { w->SaveScan(tree.Path("scans/saved.json")); }},
        {"Open Scan", [&] { w->OpenScan(tree.Path("scans/many.json")); }},
    };
    for (const auto &[what, work] : cases) {
        SCOPED_TRACE(what);
        RunOn(*w, root);
        TFilesPage &page = *w->FilesPage;
        page.Pages->setCurrentIndex(TFilesPage::TypesPage);
        page.tblTypes->setCurrentIndex(page.TypeRows->index(RowOf(page.TypeRows, "txt"), 0));
        ASSERT_TRUE(page.btnMakeFilter->isEnabled());
        const FilterSet::FilterLines filters = w->Filters;
        bool handled = false, offMeanwhile = false;
        // As soon as the work lets the window handle its events.
        QTimer::singleShot(0, w.get(), [&] {
            handled = true;
            offMeanwhile = !page.btnMakeFilter->isEnabled() && !page.btnCountFiles->isEnabled();
            QTest::mouseClick(page.btnMakeFilter, Qt::LeftButton);
        });
        work();
        RunDeferredDeletes();
        ASSERT_TRUE(handled);
        EXPECT_TRUE(offMeanwhile);
        EXPECT_EQ(w->Filters, filters);
        EXPECT_EQ(w->ActiveFilterIndex, 0);
        const std::vector<std::string> title = Lines(w->BarGraph1->Title());
        EXPECT_NE(std::find(title.begin(), title.end(), "Filter: All files"), title.end());
        EXPECT_TRUE(page.btnMakeFilter->isEnabled() || page.TypeRows->rowCount() == 0);
        ExpectIdle(*w);
    }
    EXPECT_NE(w->Scan, nullptr);
    EXPECT_TRUE(reports.empty());
}

} // namespace
