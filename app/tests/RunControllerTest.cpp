// Which command may act while the window counts, loads or saves a scan, or
// deletes: every command in every state, as a user would expect it, and how
// runs begin and end.
#include "RunController.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using C = TRunCommand;
using S = TRunState;

constexpr bool Y = true, N = false;

const std::vector<std::pair<S, const char *>> kStates = {
    {S::Idle, "idle"},
    {S::Counting, "counting"},
    {S::LoadingScan, "loading a scan"},
    {S::SavingScan, "saving a scan"},
    {S::ActingOnFiles, "deleting"},
};

struct Expectation {
    C command;
    const char *what;
    // idle, counting, loading a scan, saving a scan, deleting
    bool allowed[5];
};

// Written from the user's side: during a count (or a scan loading or being
// saved) the window answers only Cancel, its close box, its page tabs and
// its logo; while files are deleted it answers what neither counts nor
// changes the disk, the filters or the history; idle, everything but Cancel.
const Expectation kExpected[] = {
    {C::OpenFolder, "a folder of the tree, a bar, the location field", {Y, N, N, N, N}},
    {C::Back, "Back and its list of earlier folders", {Y, N, N, N, N}},
    {C::Forward, "Forward", {Y, N, N, N, N}},
    {C::Up, "Alt+Up", {Y, N, N, N, N}},
    {C::Refresh, "Refresh, which forgets the cached counts", {Y, N, N, N, N}},
    {C::Drop, "a folder or a scan dropped on the window", {Y, N, N, N, N}},
    {C::ChooseFilter, "another filter", {Y, N, N, N, N}},
    {C::EditFilters, "the filter editor", {Y, N, N, N, N}},
    {C::ChangeMeasure, "Size on Disk, Stay on One File System", {Y, N, N, N, N}},
    {C::ChangeView, "Hide Empty Folders, Show Changes, Sort by Change, Compare With", {Y, N, N, N, N}},
    {C::KeepHistory, "Keep History", {Y, N, N, N, Y}},
    {C::ForgetHistory, "Forget History", {Y, N, N, N, N}},
    {C::CountFiles, "Count Files", {Y, N, N, N, N}},
    {C::MakeFilter, "Make Filter", {Y, N, N, N, N}},
    {C::BrowsePages, "Show more, All Types, a type's files", {Y, N, N, N, Y}},
    {C::ExportList, "Export a list", {Y, N, N, N, Y}},
    {C::OpenScan, "Open Scan", {Y, N, N, N, N}},
    {C::SaveScan, "Save Scan", {Y, N, N, N, N}},
    {C::CloseScan, "Close Scan", {Y, N, N, N, N}},
    {C::ChangeDisk, "Move to Trash, Delete Permanently, Undo", {Y, N, N, N, N}},
    {C::ShowOutside, "Explore, Open Terminal Here, Copy Path, open a file", {Y, N, N, N, Y}},
    {C::OpenLocationField, "Ctrl+L", {Y, N, N, N, Y}},
    {C::OpenWebSite, "the logo", {Y, Y, Y, Y, Y}},
    {C::SwitchPage, "Ctrl+1, Ctrl+2, Ctrl+3", {Y, Y, Y, Y, Y}},
    {C::CancelRun, "Cancel, Escape", {N, Y, Y, Y, N}},
    {C::Close, "the close box, Ctrl+Q", {Y, Y, Y, Y, Y}},
};

TEST(RunControllerTest, EveryCommandInEveryState)
{
    std::set<C> seen;
    for (const Expectation &e : kExpected) {
        EXPECT_TRUE(seen.insert(e.command).second) << e.what << " is listed twice";
        for (std::size_t s = 0; s < kStates.size(); ++s)
            EXPECT_EQ(TRunController::Allowed(kStates[s].first, e.command), e.allowed[s])
                << e.what << " while " << kStates[s].second;
    }
    // A command added to the window needs its line here.
    EXPECT_EQ(seen.size(), kRunCommands);
}

TEST(RunControllerTest, TheControlsShowOffOnlyDuringTheWindowsOwnRuns)
{
    TRunController run;
    for (const auto &[state, what] : kStates) {
        SCOPED_TRACE(what);
        run.End();
        if (state != S::Idle) {
            ASSERT_TRUE(run.Begin(state));
        }
        const bool ownRun = state == S::Counting || state == S::LoadingScan || state == S::SavingScan;
        // Refresh's button: greyed while counting; under the delete's
        // dialog it stays as it was, and only refuses.
        EXPECT_EQ(run.ShowsOn(C::Refresh), !ownRun);
        EXPECT_EQ(run.Allows(C::Refresh), state == S::Idle);
        // Cancel's key lives only while there is a run of the window to cancel.
        EXPECT_EQ(run.ShowsOn(C::CancelRun), true);
        EXPECT_EQ(run.Allows(C::CancelRun), ownRun);
    }
}

TEST(RunControllerTest, RunsDoNotNest)
{
    TRunController run;
    std::vector<S> changes;
    run.Changed = [&] { changes.push_back(run.State()); };
    EXPECT_FALSE(run.Begin(S::Idle));
    ASSERT_TRUE(run.Begin(S::Counting));
    // A click handled while the count lets the window answer.
    EXPECT_FALSE(run.Begin(S::Counting));
    EXPECT_FALSE(run.Begin(S::LoadingScan));
    EXPECT_FALSE(run.Begin(S::ActingOnFiles));
    EXPECT_EQ(run.State(), S::Counting);
    run.End();
    run.End(); // a second end changes nothing
    EXPECT_EQ(run.State(), S::Idle);
    ASSERT_TRUE(run.Begin(S::ActingOnFiles));
    EXPECT_FALSE(run.Begin(S::Counting));
    run.End();
    EXPECT_EQ(changes, (std::vector<S>{S::Counting, S::Idle, S::ActingOnFiles, S::Idle}));
}

} // namespace
