#include "FolderCheck.h"

#include "FolderListing.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Shared by the caller and the thread that looks: the thread may outlive
// the caller's wait.
struct TLook {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Answered = false;
    bool Exists = false;
    bool GivenUp = false;
};

TFolderCheck Checked(bool exists)
{
    return exists ? TFolderCheck::Folder : TFolderCheck::Missing;
}

} // namespace

TFolderCheck CheckFolder(const std::string &path, std::chrono::milliseconds limit, const TThreadFactory &factory)
{
    if (limit.count() <= 0)
        return Checked(FolderExists(path));
    std::shared_ptr<TLook> look;
    std::thread thread;
    try {
        look = std::make_shared<TLook>();
        std::function<void()> body = [look, path] {
            const bool exists = FolderExists(path);
            std::lock_guard lock(look->Mutex);
            look->Exists = exists;
            look->Answered = true;
            if (look->GivenUp)
                TWalkPool::CountStuck(-1);
            look->Done.notify_all();
        };
        thread = factory ? factory(std::move(body)) : std::thread(std::move(body));
    } catch (...) {
        return Checked(FolderExists(path));
    }
    std::unique_lock lock(look->Mutex);
    if (!look->Done.wait_for(lock, limit, [&] { return look->Answered; })) {
        look->GivenUp = true;
        TWalkPool::CountStuck(1);
        lock.unlock();
        thread.detach(); // never joined: it may never come back
        return TFolderCheck::NotResponding;
    }
    const bool exists = look->Exists;
    lock.unlock();
    thread.join();
    return Checked(exists);
}
