#pragma once
#include "ScanEntry.h"
#include "WalkSink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// A saved scan taken from a walk: every entry the walk's workers tell, in
// whatever order their folders finish, fed to a scan sink (a TScanWriter)
// in the order a saved scan lists them: a folder, its files, then each
// subfolder's whole subtree, in listing order.
//
// Each folder the workers finish becomes a fragment: its own entry, its
// files, and the numbers of its subfolders. The fragments wait, keyed by
// their folder's number, until their turn comes; the caller feeds them
// (WriteReady) as soon as the folder before them is fed. Those that wait
// are held in memory up to a budget; beyond it they go to an unlinked
// temporary file (and their place to a second one, by number), so that a
// walk that runs far ahead of the writer, say past a folder that does not
// answer, holds no more than the budget whatever the tree.
//
// One sink serves one walk: the first number it gives is the run's folder.
class TScanExportSink final : public TWalkSink {
public:
    static constexpr std::size_t DefaultMemoryBudget = 32u << 20;

    // rootName: what the scan names the run's folder (ScanRootName).
    explicit TScanExportSink(std::string rootName, std::size_t memoryBudget = DefaultMemoryBudget);
    ~TScanExportSink() override;
    TScanExportSink(const TScanExportSink &) = delete;
    TScanExportSink &operator=(const TScanExportSink &) = delete;

    bool WantsEntries() const override { return true; }
    std::uint64_t FolderNumbers(std::size_t count) override;
    void FolderOpened(std::string &scratch, std::uint64_t number, std::string_view name,
                      const struct stat &st) override;
    void Entry(std::string &scratch, std::string_view name, const struct stat *st, int error) override;
    void FolderWalked(std::string &scratch, int readError, std::uint64_t firstSubfolder,
                      std::size_t subfolders) override;
    void FolderLeftOut(std::uint64_t number, std::string_view name, const struct stat *st, dev_t parentDevice,
                       TWalkLeftOut why, int error) override;

    enum class TProgress : std::uint8_t { Waiting, Done, Stopped };
    // On one thread, the caller's: feeds out every fragment whose turn has
    // come. stop, when given, is asked before each folder and before it
    // gives Waiting; true ends with Stopped. Throws std::system_error when
    // a fragment was lost (no memory, the temporary file failed), and
    // whatever out throws.
    TProgress WriteReady(TScanSink &out, const std::function<bool()> &stop);
    // The run is over: what is told from now on is dropped, and what waits
    // is let go.
    void Close() noexcept;

    // The most bytes of fragments held in memory at once, and the bytes
    // that went to the temporary file.
    std::size_t PeakHeld() const;
    std::uint64_t Spilled() const;

private:
    // Keeps a finished folder's fragment until its turn.
    void Store(std::uint64_t number, std::string_view fragment) noexcept;
    void Spill(std::uint64_t number, std::string_view fragment);
    // Takes the fragment of number out into fragment_; false when it has
    // not come yet.
    bool Take(std::uint64_t number);
    // Feeds one fragment; its subfolders go on the stack.
    void Feed(TScanSink &out);

    const std::string rootName_;
    const std::size_t budget_;
    std::atomic<std::uint64_t> next_{1};

    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::string> held_;
    std::size_t heldBytes_ = 0;
    std::size_t peakHeld_ = 0;
    int dataFd_ = -1;  // the fragments beyond the budget, one after another
    int placeFd_ = -1; // where each is in dataFd_, at its number's place
    std::uint64_t dataEnd_ = 0;
    std::uint64_t spilledWaiting_ = 0;
    int lost_ = 0; // why a fragment was not kept
    bool closed_ = false;

    // The caller's: the subfolders still to feed, of each folder fed and
    // not yet ended.
    struct TFrame {
        std::uint64_t Next, End;
    };
    std::vector<TFrame> frames_;
    bool started_ = false;
    std::string fragment_;
};
