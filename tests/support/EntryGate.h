#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

// A gate a walk waits at, as at a file system that stopped answering, until
// the test opens it. Pass() is called before each entry (a test seam of the
// walk or the delete); the walk waits at entry HoldAt, counting from 0.
// Shared (std::shared_ptr) with the walk's thread, which may outlive the
// test's stack.
struct TEntryGate {
    std::mutex Mutex;
    std::condition_variable Opened;
    bool Open = false;
    std::atomic<int> Entries{0};
    int HoldAt = 0;

    void Pass()
    {
        if (Entries.fetch_add(1) != HoldAt)
            return;
        std::unique_lock lock(Mutex);
        Opened.wait(lock, [&] { return Open; });
    }
    void Release()
    {
        {
            std::lock_guard lock(Mutex);
            Open = true;
        }
        Opened.notify_all();
    }
};
