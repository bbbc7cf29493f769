// The sinks that take a walk's matching files must see exactly the files the
// walk counts: a file told twice or missed would put the largest files and
// the types out of step with the totals beside them.
#include "AnalysisCount.h"
#include "FileCollection.h"
#include "FolderScanner.h"
#include "TempTree.h"
#include "TestMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kSinkFilter = "*.jpg;*.gif;?a*";

// What the walk should count, reckoned apart from it: every non-folder
// entry below the folder by lstat, matched by fnmatch(3), leaving out the
// folder given.
struct TFilesBelow {
    std::set<std::string> Paths; // every matching name, from the root
    std::int64_t Files = 0;      // under the size on disk, a file of several links once
    Size Bytes = 0;
};

TFilesBelow FilesBelow(const std::string &root, const std::string &patterns, TMeasure measure,
                       const std::string &leftOut)
{
    std::vector<std::string> list;
    std::istringstream split(patterns);
    for (std::string pattern; std::getline(split, pattern, ';');)
        list.push_back(pattern);
    const auto matches = [&](const fs::path &path) {
        const std::string name = path.filename().string();
        return std::any_of(list.begin(), list.end(), [&](const std::string &p) {
            return p == "*" || fnmatch(p.c_str(), name.c_str(), 0) == 0;
        });
    };
    TFilesBelow oracle;
    std::set<std::pair<dev_t, ino_t>> linked;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == leftOut) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st;
        if ((it->is_directory() && !it->is_symlink()) || !matches(it->path()) ||
            ::lstat(it->path().c_str(), &st) != 0)
            continue;
        oracle.Paths.insert(it->path().string());
        if (measure == TMeasure::FileSize) {
            ++oracle.Files;
            oracle.Bytes += st.st_size;
        } else if (st.st_nlink <= 1 || linked.insert({st.st_dev, st.st_ino}).second) {
            ++oracle.Files;
            oracle.Bytes += static_cast<Size>(st.st_blocks) * 512;
        }
    }
    return oracle;
}

// Hears the files as a sink that takes them, checking that each is told
// inside its folder's scope on the worker that opened it.
class TRecordingSink : public TWalkSink {
public:
    bool WantsFiles() const override { return true; }
    void FilesOf(std::string_view path) override
    {
        Scope().assign(path);
        if (Scope().back() != '/')
            Scope() += '/'; // the run's folder, as given
    }
    void File(std::string_view name, const struct stat &st) override
    {
        if (Scope().empty() || S_ISDIR(st.st_mode)) {
            std::lock_guard lock(mutex_);
            ++misplaced_;
            return;
        }
        std::string path = Scope();
        path.append(name);
        std::lock_guard lock(mutex_);
        if (!told_.insert(std::move(path)).second)
            ++twice_;
    }
    void FilesDone() noexcept override { Scope().clear(); }
    void FolderFromCache(std::string_view path) noexcept override
    {
        std::lock_guard lock(mutex_);
        cached_.emplace_back(path);
    }

    std::set<std::string> Told() const
    {
        std::lock_guard lock(mutex_);
        return told_;
    }
    std::vector<std::string> Cached() const
    {
        std::lock_guard lock(mutex_);
        return cached_;
    }
    int Twice() const { return twice_; }
    int Misplaced() const { return misplaced_; }

private:
    static std::string &Scope()
    {
        thread_local std::string scope;
        return scope;
    }
    mutable std::mutex mutex_;
    std::set<std::string> told_;
    std::vector<std::string> cached_;
    int twice_ = 0;
    int misplaced_ = 0;
};

// Takes every entry, as a scan's export does, so that the walk lists the
// files that do not match too.
class TEntriesSink : public TWalkSink {
public:
    bool WantsEntries() const override { return true; }
    std::uint64_t FolderNumbers(std::size_t count) override { return next_.fetch_add(count) + 1; }

private:
    std::atomic<std::uint64_t> next_{0};
};

// Random folders and files, and the edges: a file of three names in two
// folders, links (to a folder, in a loop, dangling) counted as files of
// their own, and a tmpfs a walk on one file system leaves out.
class FileSinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<std::string> folders =
            ScatterTree(tree_, 7, 60, 400, {"plain", "x.jpg", "Y.GIF", "z.gif", "name", "bad-\xFF.jpg"});
        tree_.File("hard/one.jpg", 9000);
        EXPECT_EQ(::link(tree_.Path("hard/one.jpg").c_str(), tree_.Path("hard/two.jpg").c_str()), 0);
        tree_.Folder("hard2");
        EXPECT_EQ(::link(tree_.Path("hard/one.jpg").c_str(), tree_.Path("hard2/three.jpg").c_str()), 0);
        tree_.Link(folders[5], "a-link-to-a-folder");
        tree_.Link("..", folders[7] + "/loop.gif");
        tree_.Link("/nowhere", folders[9] + "/dangling.jpg");
        tree_.Folder("tmp");
        mount_ = std::make_unique<TestMount>("none", tree_.Path("tmp"), "tmpfs", 0);
        tree_.File("tmp/inside.jpg", 777);
        tree_.File("tmp/deeper/inside.gif", 555);
    }

    bool Mounted() const { return mount_->Error().empty(); }

    TempTree tree_;
    std::unique_ptr<TestMount> mount_; // taken away before the tree
};

TEST_F(FileSinks, TheCollectionSeesTheFilesAndBytesTheCounterCounts)
{
    struct TCase {
        const char *Filter;
        TMeasure Measure;
        unsigned Threads;
        bool OneFileSystem;
    };
    const TCase cases[] = {
        {"*", TMeasure::FileSize, 1, false},       {"*", TMeasure::FileSize, 4, false},
        {kSinkFilter, TMeasure::FileSize, 4, false},   {"*", TMeasure::DiskUsage, 1, false},
        {"*", TMeasure::DiskUsage, 4, false},      {kSinkFilter, TMeasure::DiskUsage, 4, false},
        {kSinkFilter, TMeasure::FileSize, 4, true},    {"*", TMeasure::DiskUsage, 4, true},
    };
    for (const TCase &c : cases) {
        if (c.OneFileSystem && !Mounted())
            continue; // cannot mount here: the cases that cross still ran
        const std::string what = std::string(c.Filter) + (c.Measure == TMeasure::DiskUsage ? ", on disk, " : ", ") +
                                 std::to_string(c.Threads) + " threads" + (c.OneFileSystem ? ", one file system" : "");
        const TFilesBelow oracle =
            FilesBelow(tree_.Root(), c.Filter, c.Measure, c.OneFileSystem ? tree_.Path("tmp") : std::string());
        TFolderScanner scanner;
        scanner.Threads = c.Threads;
        scanner.OneFileSystem = c.OneFileSystem;
        scanner.CollectFiles = {3, true};
        TFolderCount count;
        CountFolder(scanner, tree_.Root(), false, c.Filter, count, {}, c.Measure);
        const TFileSummary &files = count.Files;
        EXPECT_TRUE(files.Collected) << what;
        EXPECT_TRUE(files.Complete) << what;
        EXPECT_EQ(files.Files, oracle.Files) << what;
        EXPECT_EQ(files.Bytes, oracle.Bytes) << what;
        // The counter's own figures: every matching name, and (but for the
        // folders' own blocks under the size on disk) the same bytes.
        EXPECT_EQ(count.FilesSeen, static_cast<std::int64_t>(oracle.Paths.size())) << what;
        if (c.Measure == TMeasure::FileSize || std::string(c.Filter) != "*") {
            EXPECT_EQ(files.Bytes, count.RunningTotal) << what;
        }
        if (c.Measure == TMeasure::FileSize && !c.OneFileSystem) {
            EXPECT_EQ(files.Bytes, OracleTotal(tree_.Root(), c.Filter)) << what;
        }
        std::int64_t typed = 0;
        for (const TFileType &type : files.Types)
            typed += type.Count;
        EXPECT_EQ(typed, oracle.Files) << what;
    }
}

// Each matching file is told once, under its own folder's path, whether or
// not a sink that takes every entry listens too.
TEST_F(FileSinks, EachMatchingFileIsToldOnceInItsFolder)
{
    for (const bool entries : {false, true}) {
        for (const unsigned threads : {1u, 4u}) {
            const std::string what = std::to_string(threads) + " threads" + (entries ? ", with entries" : "");
            const auto sink = std::make_shared<TRecordingSink>();
            TFolderScanner scanner;
            scanner.Threads = threads;
            scanner.Sinks.push_back(sink);
            if (entries)
                scanner.Sinks.push_back(std::make_shared<TEntriesSink>());
            TFolderCount count;
            CountFolder(scanner, tree_.Root(), false, kSinkFilter, count, {});
            EXPECT_EQ(sink->Told(), FilesBelow(tree_.Root(), kSinkFilter, TMeasure::FileSize, {}).Paths) << what;
            EXPECT_EQ(sink->Twice(), 0) << what;
            EXPECT_EQ(sink->Misplaced(), 0) << what;
            EXPECT_TRUE(sink->Cached().empty()) << what;
        }
    }
}

// A folder the cache answers is said, and its files are not told: what was
// told and what lies below the folders said make up every matching file,
// none of them twice.
TEST_F(FileSinks, AFolderTheCacheAnswersIsSaidInsteadOfItsFiles)
{
    TFolderScanner scanner;
    scanner.Threads = 4;
    TFolderCount first;
    CountFolder(scanner, tree_.Root(), true, kSinkFilter, first, {});
    const auto sink = std::make_shared<TRecordingSink>();
    scanner.Sinks.push_back(sink);
    TFolderCount again;
    CountFolder(scanner, tree_.Root(), true, kSinkFilter, again, {});

    const std::vector<std::string> cached = sink->Cached();
    ASSERT_FALSE(cached.empty());
    std::set<std::string> all = sink->Told();
    const std::size_t told = all.size();
    std::size_t below = 0;
    for (const std::string &folder : cached) {
        const TFilesBelow inside = FilesBelow(folder, kSinkFilter, TMeasure::FileSize, {});
        below += inside.Paths.size();
        all.insert(inside.Paths.begin(), inside.Paths.end());
    }
    EXPECT_EQ(all, FilesBelow(tree_.Root(), kSinkFilter, TMeasure::FileSize, {}).Paths);
    EXPECT_EQ(all.size(), told + below); // nothing both told and cached
    EXPECT_EQ(sink->Twice(), 0);
}

} // namespace
