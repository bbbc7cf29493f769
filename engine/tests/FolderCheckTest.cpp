// The look at the folder a count starts from: bounded by the stall limit,
// so that a folder on a file system that does not answer is said, not
// waited for.
#include "FolderCheck.h"
#include "HungMount.h"
#include "StuckWalk.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

TEST(FolderCheck, SaysWhatThePathIs)
{
    TempTree tree;
    tree.File("file", 1);
    tree.Folder("folder");
    const TThreadFactory refused = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    struct Case {
        std::string path;
        TFolderCheck expected;
    };
    for (const Case &c : {Case{tree.Path("folder"), TFolderCheck::Folder}, Case{tree.Path("file"), TFolderCheck::Missing},
                          Case{tree.Path("none"), TFolderCheck::Missing}}) {
        EXPECT_EQ(CheckFolder(c.path, std::chrono::seconds(10)), c.expected) << c.path;
        EXPECT_EQ(CheckFolder(c.path, std::chrono::seconds(0)), c.expected) << c.path << ", waiting for ever";
        // No thread to be had: the caller looks itself.
        EXPECT_EQ(CheckFolder(c.path, std::chrono::seconds(10), refused), c.expected) << c.path << ", no thread";
    }
}

TEST(FolderCheck, AFolderThatDoesNotAnswerIsGivenUp)
{
    TempTree tree;
    tree.Folder("hung");
    {
        HungMount mount(tree.Path("hung"));
        if (!mount.Error().empty())
            GTEST_SKIP() << "no FUSE file system to hang: " << mount.Error();
        int made = 0;
        const TThreadFactory counted = [&](std::function<void()> body) {
            ++made;
            return std::thread(std::move(body));
        };
        const auto started = Clock::now();
        EXPECT_EQ(CheckFolder(tree.Path("hung"), std::chrono::seconds(1), counted), TFolderCheck::NotResponding);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(1) + kMargin);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(TWalkPool::StuckWorkers(), 1);
    } // the file system ends: the kernel lets the thread go
    for (int i = 0; i < 1000 && TWalkPool::StuckWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TWalkPool::StuckWorkers(), 0);
}

} // namespace
