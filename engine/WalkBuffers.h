#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TWalkNode;

// What the caller's side sees of one worker, to tell a folder whose file
// system has stopped answering (TWalkPool::GiveUpStalled). The worker only
// stores into it; nothing here costs it a system call or a lock.
struct TWorkerWatch {
    // The folder the worker is in; null between folders. A watcher that
    // gives the folder up swaps in Claimed().
    std::atomic<TWalkNode *> Node{nullptr};
    // Moves on with every answer the worker gets from the file system.
    std::atomic<std::uint64_t> Beat{0};
    // Held by the watcher while it gives a folder up; none for a caller's
    // thread, which nobody watches.
    std::mutex *Claims = nullptr;
    // The worker's own: its folder was given up, and it leaves the pool.
    bool GivenUp = false;

    static TWalkNode *Claimed() noexcept
    {
        static char sentinel;
        return reinterpret_cast<TWalkNode *>(&sentinel);
    }
    void Enter(TWalkNode *node) noexcept { Node.store(node, std::memory_order_release); }
    // Leaves the folder; false when it was given up meanwhile, once the
    // watcher is done with it.
    bool Leave(TWalkNode *node) noexcept
    {
        if (Node.exchange(nullptr, std::memory_order_acq_rel) == node)
            return true;
        std::lock_guard wait(*Claims);
        GivenUp = true;
        return false;
    }
    // Only the worker writes it: a plain store, no locked instruction.
    void Tick() noexcept { Beat.store(Beat.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    bool StillIn(TWalkNode *node) const noexcept { return Node.load(std::memory_order_relaxed) == node; }
};

// Scratch space of one worker, reused for every folder it lists so that the
// walk allocates only when a folder holds more than any before it.
struct TWalkBuffers {
    static constexpr std::size_t ReadSize = 64 * 1024;

    TWalkBuffers() : Read(new char[ReadSize]) {}
    std::unique_ptr<char[]> Read;
    std::string FolderNames; // NUL-separated
    std::string FileNames;   // NUL-separated, matching files only
    std::vector<TWalkNode *> Children;
    // The sink's that takes entries, for the folder under way (TWalkSink).
    std::string SinkScratch;
    TWorkerWatch Watch;
};
