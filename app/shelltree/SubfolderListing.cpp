#include "SubfolderListing.h"

#include "FolderOrder.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <shared_mutex>

namespace {

// Listings run on threads that are never joined: a folder on a file system
// that does not answer must hold up neither the window nor its exit. But
// the names' decoding and the collation are Qt's, and the program's exit
// tears those down while such a thread may still be sorting. The gate
// closes as the exit begins: it waits for a listing that is sorting, and
// later ones return nothing. A thread stuck in the file system holds no
// part of it.
std::shared_mutex &GateMutex()
{
    static auto *mutex = new std::shared_mutex; // never destroyed: late threads still lock it
    return *mutex;
}

std::atomic<bool> gateClosed{false};

void CloseGate()
{
    std::unique_lock lock(GateMutex());
    gateClosed.store(true, std::memory_order_relaxed);
}

void OpenGateOnce()
{
    static const bool open = [] {
        // What a listing uses of Qt is made first, so that the exit, which
        // undoes in the reverse order, closes the gate before it goes.
        const TFolderOrder order;
        (void)order(TFolderEntry{"a", QFile::decodeName("a")}, TFolderEntry{"b", QFile::decodeName("b")});
        std::atexit(CloseGate);
        // Earlier still, as the application object goes: what Qt made after
        // the lines above (the system locale's data, say) is torn down
        // before the exit's handlers run, and a listing may be sorting then.
        qAddPostRoutine(CloseGate);
        return true;
    }();
    (void)open;
}

} // namespace

TFolderEntries ListSubfolders(const std::string &path)
{
    OpenGateOnce();
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code statError;
        if (it->is_directory(statError))
            names.push_back(it->path().filename().native());
    }
    std::shared_lock gate(GateMutex());
    if (gateClosed.load(std::memory_order_relaxed))
        return {};
    TFolderEntries entries;
    entries.reserve(names.size());
    for (std::string &name : names) {
        QString caption = QFile::decodeName(QByteArray::fromStdString(name));
        entries.push_back({std::move(name), std::move(caption)});
    }
    TFolderOrder().Sort(entries);
    return entries;
}
