#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

struct TWalkNode;

// Worker threads sharing one stack of folders to walk. The stack is last
// in, first out: a worker takes the folder found last, so a walk goes deep
// before it goes wide, keeps few folders waiting, and finishes the first of
// a caller's folders first while the other workers run ahead.
class TWalkPool {
public:
    explicit TWalkPool(unsigned threads);
    // Lets the workers finish every folder still on the stack, then joins
    // them: stop the jobs first so that this is quick.
    ~TWalkPool();
    TWalkPool(const TWalkPool &) = delete;
    TWalkPool &operator=(const TWalkPool &) = delete;

    unsigned Threads() const noexcept { return static_cast<unsigned>(threads_.size()); }

    // nodes[0] is taken first, then nodes[1]... so that one worker alone
    // walks folders in the order they were listed.
    void Push(TWalkNode *const *nodes, std::size_t count);
    void Push(TWalkNode *node) { Push(&node, 1); }

private:
    void Run() noexcept;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<TWalkNode *> stack_;
    bool quit_ = false;
    std::vector<std::thread> threads_;
};
