#pragma once
#include "WalkPool.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// What ask() answers, asked on a thread of its own (made by factory, a plain
// std::thread without one) and waited for at most limit; nothing when no
// answer came by then. For a question to the file system that may never be
// answered (a hung FUSE or network mount): its caller goes on instead of
// waiting for ever. The thread given up on is left to come back on its own,
// counted in TWalkPool::StuckWorkers until it does. A limit of 0 waits as
// long as the answer takes, and so does a question for which no thread can
// be had: then the caller asks itself. What ask() throws is thrown here.
template <class T>
std::optional<T> AnswerWithin(std::chrono::milliseconds limit, std::function<T()> ask,
                              const TThreadFactory &factory = {})
{
    if (limit.count() <= 0)
        return ask();
    // Shared by the caller and the thread that asks: the thread may outlive
    // the caller's wait.
    struct TAnswer {
        std::mutex Mutex;
        std::condition_variable Done;
        std::optional<T> Value;
        std::exception_ptr Error;
        bool Answered = false;
        bool GivenUp = false;
    };
    std::shared_ptr<TAnswer> answer;
    std::thread thread;
    try {
        answer = std::make_shared<TAnswer>();
        std::function<void()> body = [answer, ask] {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value.emplace(ask());
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(answer->Mutex);
            answer->Value = std::move(value);
            answer->Error = error;
            answer->Answered = true;
            if (answer->GivenUp)
                TWalkPool::CountStuck(-1);
            answer->Done.notify_all();
        };
        thread = factory ? factory(std::move(body)) : std::thread(std::move(body));
    } catch (...) {
        return ask();
    }
    std::unique_lock lock(answer->Mutex);
    if (!answer->Done.wait_for(lock, limit, [&] { return answer->Answered; })) {
        answer->GivenUp = true;
        TWalkPool::CountStuck(1);
        lock.unlock();
        thread.detach(); // never joined: it may never come back
        return std::nullopt;
    }
    std::optional<T> value = std::move(answer->Value);
    const std::exception_ptr error = answer->Error;
    lock.unlock();
    thread.join();
    if (error)
        std::rethrow_exception(error);
    return value;
}
