#pragma once
#include <array>
#include <cstddef>
#include <functional>

// What the window is doing for the user: nothing, or one long piece of work
// that the window's event loop keeps answering through. Runs never nest: a
// click, key or timer handled while one goes on cannot start another.
enum class TRunState {
    Idle,
    Counting,      // a folder's sizes, from the disk or from a saved scan
    LoadingScan,   // Open Scan…, a scan file dropped or named at start
    SavingScan,    // Save Scan…
    ActingOnFiles, // Delete Permanently counting what a folder holds, or removing it
};

// Every command the window has, by what it does rather than by the widget,
// key or menu it comes from.
enum class TRunCommand {
    OpenFolder,        // a folder of the tree or a scan's tree, a bar, the location field, Analyse
    Back,              // Back, its keys and mouse button, and its list of earlier folders
    Forward,           // Alt+Right, the mouse's Forward button
    Up,                // Alt+Up
    Refresh,           // Refresh, F5, Ctrl+R: the cache of the filter forgotten, then a count
    Drop,              // a folder or scan file dropped on the window
    ChooseFilter,      // a filter of the filter menu
    EditFilters,       // the filter editor, which forgets every cached count
    ChangeMeasure,     // Size on Disk, Stay on One File System
    ChangeView,        // Hide Empty Folders, Show Changes, Sort by Change, Compare With…
    KeepHistory,       // Keep History on or off
    ForgetHistory,     // Forget History
    CountFiles,        // the Files page's Count Files: a walk without the cache
    MakeFilter,        // the Types page's Make Filter: a new filter, chosen
    BrowsePages,       // the pages' tables: Show more, All Types, a type's files
    ExportList,        // the pages' Export…
    OpenScan,          // Open Scan…
    SaveScan,          // Save Scan…
    CloseScan,         // Close Scan
    ChangeDisk,        // Move to Trash, Delete Permanently, Undo, of folders and files
    ShowOutside,       // Explore, Open in File Manager, Open Terminal Here, Copy Path, open a file
    OpenLocationField, // Ctrl+L
    OpenWebSite,       // the logo
    SwitchPage,        // Ctrl+1, Ctrl+2, Ctrl+3 and the pages' tabs
    CancelRun,         // Cancel, Escape
    Close,             // the close box, Ctrl+Q
};

inline constexpr std::size_t kRunStates = 5;
inline constexpr std::size_t kRunCommands = static_cast<std::size_t>(TRunCommand::Close) + 1;

// The one table of which command may act in which state, and the state the
// window is in. The window asks it before every command, and turns its
// controls on and off from it whenever the state changes.
class TRunController {
public:
    // Whether `command` may act in `state`.
    static constexpr bool Allowed(TRunState state, TRunCommand command);
    // Whether the window's controls show off (greyed) in `state`: during
    // its own runs, which answer only Cancel. Acting on files leaves them as
    // they are: its progress dialog holds the window, and greying the tree
    // or a bar would take the keyboard focus from where the user left it.
    static constexpr bool ControlsOff(TRunState state);

    TRunState State() const { return state_; }
    bool Allows(TRunCommand command) const { return Allowed(state_, command); }
    // Whether the controls of `command` show on now.
    bool ShowsOn(TRunCommand command) const { return Allows(command) || !ControlsOff(state_); }

    // Starts a run in `state`; false, and nothing changes, when one is
    // already under way (or `state` is Idle).
    bool Begin(TRunState state);
    // Ends the run under way; nothing when there is none.
    void End();

    // Called after each change of state.
    std::function<void()> Changed;

private:
    TRunState state_ = TRunState::Idle;
};

namespace RunTable {

using C = TRunCommand;

// The commands allowed while the window counts, loads or saves: only
// stopping it, leaving, and looking at another page.
constexpr bool DuringOwnRun(C c)
{
    return c == C::CancelRun || c == C::Close || c == C::SwitchPage || c == C::OpenWebSite;
}

// While files are deleted: nothing that counts, changes the disk or the
// filters, or would need the count under way; looking and leaving are fine.
constexpr bool WhileActingOnFiles(C c)
{
    switch (c) {
    case C::BrowsePages:
    case C::ExportList:
    case C::ShowOutside:
    case C::OpenLocationField:
    case C::OpenWebSite:
    case C::SwitchPage:
    case C::KeepHistory:
    case C::Close:
        return true;
    default:
        return false;
    }
}

constexpr std::array<std::array<bool, kRunCommands>, kRunStates> Make()
{
    std::array<std::array<bool, kRunCommands>, kRunStates> table{};
    for (std::size_t c = 0; c < kRunCommands; ++c) {
        const auto command = static_cast<C>(c);
        table[static_cast<std::size_t>(TRunState::Idle)][c] = command != C::CancelRun;
        for (TRunState run : {TRunState::Counting, TRunState::LoadingScan, TRunState::SavingScan})
            table[static_cast<std::size_t>(run)][c] = DuringOwnRun(command);
        table[static_cast<std::size_t>(TRunState::ActingOnFiles)][c] = WhileActingOnFiles(command);
    }
    return table;
}

inline constexpr auto kTable = Make();

} // namespace RunTable

constexpr bool TRunController::Allowed(TRunState state, TRunCommand command)
{
    const auto s = static_cast<std::size_t>(state);
    const auto c = static_cast<std::size_t>(command);
    return s < kRunStates && c < kRunCommands && RunTable::kTable[s][c];
}

constexpr bool TRunController::ControlsOff(TRunState state)
{
    return state == TRunState::Counting || state == TRunState::LoadingScan || state == TRunState::SavingScan;
}
