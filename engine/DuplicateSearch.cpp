#include "DuplicateSearch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <numeric>
#include <span>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One pass of reads, owned with the readers: a reader stuck in a file
// system that stopped answering is given up on, not waited for, and finds
// all it touches still there whenever it comes back.
struct TReadPass {
    enum TState : std::uint8_t { Waiting, Reading, Finished, GivenUp };

    int Root = -1; // its own descriptor, closed with the pass
    std::vector<TContentFile> Files;
    std::uint64_t Limit = 0;
    std::size_t BufferBytes = 0;
    std::atomic<bool> Stop{false};
    std::atomic<std::uint64_t> Read{0};
    std::atomic<std::size_t> Next{0};

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TContentReadResult> Results;
    std::vector<TState> States;
    std::size_t Settled = 0; // Finished or GivenUp
    unsigned Readers = 0;    // still in their loop

    ~TReadPass()
    {
        if (Root >= 0)
            ::close(Root);
    }

    // Reads files until none is left; returns when its file was given up.
    void ReadFiles()
    {
        // Not cleared first: every byte of it is read into before use, and
        // clearing a megabyte a reader cost more than its reads of heads.
        std::size_t size = BufferBytes;
        std::unique_ptr<std::byte[]> memory(new (std::nothrow) std::byte[size]);
        if (!memory) {
            size = kHeadBytes; // a small buffer is slower, not wrong
            memory.reset(new std::byte[size]);
        }
        const std::span<std::byte> buffer(memory.get(), size);
        for (;;) {
            const std::size_t i = Next.fetch_add(1);
            if (i >= Files.size() || Stop.load())
                break;
            {
                std::lock_guard lock(Lock);
                States[i] = Reading;
            }
            const TContentReadResult result = HashContent(Root, Files[i], Limit, buffer, Read, Stop);
            std::lock_guard lock(Lock);
            if (States[i] == GivenUp)
                return; // its place was taken; Readers was settled then
            Results[i] = result;
            States[i] = Finished;
            ++Settled;
            Changed.notify_all();
        }
        std::lock_guard lock(Lock);
        --Readers;
        Changed.notify_all();
    }
};

std::thread StartThread(const TThreadFactory &factory, std::function<void()> body)
{
    return factory ? factory(std::move(body)) : std::thread(std::move(body));
}

// Reads each file (its first `limit` bytes; all of it for 0) and hashes
// it, on the readers; the result of each, in the order given.
std::vector<TContentReadResult> ReadPass(int root, std::vector<TContentFile> files, std::uint64_t limit,
                                         const TDuplicateOptions &options, TDuplicateProgress &progress,
                                         const std::atomic<bool> &cancel)
{
    auto pass = std::make_shared<TReadPass>();
    pass->Root = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    pass->Files = std::move(files);
    pass->Limit = limit;
    pass->BufferBytes = std::max<std::size_t>(options.BufferBytes, kHeadBytes);
    pass->Results.resize(pass->Files.size());
    pass->States.assign(pass->Files.size(), TReadPass::Waiting);
    const std::uint64_t readBefore = progress.Read.load();
    const std::size_t count = pass->Files.size();
    if (pass->Root < 0) {
        for (TContentReadResult &result : pass->Results)
            result = {TContentReadEnd::Unreadable, errno, {}};
        return pass->Results;
    }

    std::vector<std::thread> readers;
    auto startReaders = [&](unsigned wanted) {
        for (unsigned i = 0; i < wanted; ++i) {
            {
                std::lock_guard lock(pass->Lock);
                ++pass->Readers;
            }
            try {
                readers.push_back(StartThread(options.ThreadFactory, [pass] { pass->ReadFiles(); }));
            } catch (...) {
                std::lock_guard lock(pass->Lock);
                --pass->Readers;
                break;
            }
        }
    };
    startReaders(std::max(1u, options.Threads));
    bool givenUp = false;
    if (readers.empty()) {
        // No thread could be made: the caller reads, without a watch on a
        // file system that stops answering, rather than not at all.
        {
            std::lock_guard lock(pass->Lock);
            ++pass->Readers;
        }
        pass->ReadFiles();
    } else {
        std::unique_lock lock(pass->Lock);
        std::uint64_t lastRead = pass->Read.load();
        std::size_t lastSettled = pass->Settled;
        Clock::time_point lastMove = Clock::now();
        while (pass->Readers > 0) {
            pass->Changed.wait_for(lock, std::chrono::milliseconds(50));
            if (options.Waiting) {
                lock.unlock();
                options.Waiting();
                lock.lock();
            }
            if (cancel.load())
                pass->Stop.store(true);
            const std::uint64_t read = pass->Read.load();
            progress.Read.store(readBefore + read);
            if (read != lastRead || pass->Settled != lastSettled) {
                lastRead = read;
                lastSettled = pass->Settled;
                lastMove = Clock::now();
                continue;
            }
            if (options.StallTimeout.count() <= 0 || Clock::now() - lastMove < options.StallTimeout)
                continue;
            // Nothing has come for the stall time: the files under way are
            // given up, their readers too, and as many new ones take over.
            unsigned stuck = 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (pass->States[i] != TReadPass::Reading)
                    continue;
                pass->States[i] = TReadPass::GivenUp;
                pass->Results[i] = {TContentReadEnd::Unreadable, ETIMEDOUT, {}};
                ++pass->Settled;
                ++stuck;
            }
            if (stuck == 0)
                continue;
            givenUp = true;
            pass->Readers -= stuck;
            lastMove = Clock::now();
            if (pass->Next.load() < count && !pass->Stop.load()) {
                lock.unlock();
                startReaders(stuck);
                lock.lock();
            }
        }
    }
    // A reader given up on may come back any time: it is let go, with the
    // pass it holds.
    for (std::thread &reader : readers) {
        if (givenUp)
            reader.detach();
        else
            reader.join();
    }
    progress.Read.store(readBefore + pass->Read.load());
    std::lock_guard lock(pass->Lock);
    for (std::size_t i = 0; i < count; ++i)
        if (pass->States[i] == TReadPass::Waiting)
            pass->Results[i].End = TContentReadEnd::Cancelled;
    return pass->Results;
}

bool ByIdentity(const TContentFile &a, const TContentFile &b)
{
    return std::tie(a.Device, a.Inode, a.Path) < std::tie(b.Device, b.Inode, b.Path);
}

// In the order the disk most likely holds them: a cold read seeks less.
void InDiskOrder(std::vector<TContentFile> &files)
{
    std::sort(files.begin(), files.end(), ByIdentity);
}

// The runs of equal keys among sorted files, as [begin, end) index pairs,
// of two files or more.
template <typename TKey>
std::vector<std::pair<std::size_t, std::size_t>> RunsOfTwoOrMore(const std::vector<TKey> &keys)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t begin = 0; begin < keys.size();) {
        std::size_t end = begin + 1;
        while (end < keys.size() && keys[end] == keys[begin])
            ++end;
        if (end - begin >= 2)
            runs.emplace_back(begin, end);
        begin = end;
    }
    return runs;
}

struct THashed {
    TContentFile File;
    TContentHash Hash;
};

// Reads a pass and sorts what was read by (size, hash); what could not be
// read goes to the notes.
std::vector<THashed> HashAll(int root, std::vector<TContentFile> files, std::uint64_t limit,
                             const TDuplicateOptions &options, TDuplicateProgress &progress,
                             const std::atomic<bool> &cancel, TDuplicateResult &result)
{
    // Heads in the order the disk most likely holds them; whole files the
    // largest first, so that no reader is left with a large one alone at
    // the end while the others idle.
    if (limit == 0)
        std::stable_sort(files.begin(), files.end(),
                         [](const TContentFile &a, const TContentFile &b) { return a.Bytes > b.Bytes; });
    else
        InDiskOrder(files);
    std::uint64_t toRead = 0;
    for (const TContentFile &file : files)
        toRead += limit == 0 ? static_cast<std::uint64_t>(file.Bytes)
                             : std::min<std::uint64_t>(static_cast<std::uint64_t>(file.Bytes), limit);
    progress.ToRead.fetch_add(toRead);
    const std::uint64_t readBefore = progress.Read.load();
    const std::vector<TContentReadResult> read = ReadPass(root, files, limit, options, progress, cancel);
    // What a file that failed or changed left unread is done with too.
    if (!cancel.load())
        progress.Read.store(readBefore + toRead);
    std::vector<THashed> hashed;
    hashed.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        switch (read[i].End) {
        case TContentReadEnd::Read:
            hashed.push_back({std::move(files[i]), read[i].Hash});
            break;
        case TContentReadEnd::Cancelled:
            result.Cancelled = true;
            break;
        default:
            result.Notes.push_back({std::move(files[i].Path), read[i].End, read[i].Error});
        }
    }
    std::sort(hashed.begin(), hashed.end(), [](const THashed &a, const THashed &b) {
        return std::tie(a.File.Bytes, a.Hash, a.File.Path) < std::tie(b.File.Bytes, b.Hash, b.File.Path);
    });
    return hashed;
}

std::vector<std::pair<Size, TContentHash>> KeysOf(const std::vector<THashed> &hashed)
{
    std::vector<std::pair<Size, TContentHash>> keys;
    keys.reserve(hashed.size());
    for (const THashed &h : hashed)
        keys.emplace_back(h.File.Bytes, h.Hash);
    return keys;
}

} // namespace

Size TDuplicateResult::Reclaimable() const noexcept
{
    Size total = 0;
    for (const TDuplicateGroup &group : Groups)
        total += group.Reclaimable();
    return total;
}

TDuplicateResult FindDuplicates(int root, std::vector<TContentFile> files, const TDuplicateOptions &options,
                                TDuplicateProgress &progress, const std::atomic<bool> &cancel)
{
    TDuplicateResult result;
    // One name for each file: its names share their blocks, and are not
    // copies of each other.
    std::sort(files.begin(), files.end(), ByIdentity);
    files.erase(std::unique(files.begin(), files.end(),
                            [](const TContentFile &a, const TContentFile &b) {
                                return a.Device == b.Device && a.Inode == b.Inode;
                            }),
                files.end());
    // Only a size that two files share can hold copies.
    std::sort(files.begin(), files.end(),
              [](const TContentFile &a, const TContentFile &b) { return a.Bytes < b.Bytes; });
    std::vector<Size> sizes(files.size());
    std::transform(files.begin(), files.end(), sizes.begin(), [](const TContentFile &f) { return f.Bytes; });
    std::vector<TContentFile> sameSize;
    for (const auto &[begin, end] : RunsOfTwoOrMore(sizes))
        for (std::size_t i = begin; i < end; ++i)
            sameSize.push_back(std::move(files[i]));
    files = {};

    // Their heads, then all of those whose heads (and sizes) match.
    std::vector<THashed> heads = HashAll(root, std::move(sameSize), kHeadBytes, options, progress, cancel, result);
    std::vector<THashed> final;
    std::vector<TContentFile> toReadWhole;
    for (const auto &[begin, end] : RunsOfTwoOrMore(KeysOf(heads)))
        for (std::size_t i = begin; i < end; ++i) {
            if (static_cast<std::uint64_t>(heads[i].File.Bytes) <= kHeadBytes)
                final.push_back(std::move(heads[i])); // its head is all of it
            else
                toReadWhole.push_back(std::move(heads[i].File));
        }
    heads = {};
    if (!result.Cancelled && !cancel.load()) {
        std::vector<THashed> whole = HashAll(root, std::move(toReadWhole), 0, options, progress, cancel, result);
        final.insert(final.end(), std::make_move_iterator(whole.begin()), std::make_move_iterator(whole.end()));
    } else {
        result.Cancelled = true;
    }
    if (result.Cancelled) {
        result.Groups.clear();
        return result;
    }
    std::sort(final.begin(), final.end(), [](const THashed &a, const THashed &b) {
        return std::tie(a.File.Bytes, a.Hash, a.File.Path) < std::tie(b.File.Bytes, b.Hash, b.File.Path);
    });
    for (const auto &[begin, end] : RunsOfTwoOrMore(KeysOf(final))) {
        TDuplicateGroup group;
        group.Bytes = final[begin].File.Bytes;
        group.Hash = final[begin].Hash;
        for (std::size_t i = begin; i < end; ++i)
            group.Copies.push_back(std::move(final[i].File));
        // The oldest first: the copy kept unless the user chooses another.
        std::sort(group.Copies.begin(), group.Copies.end(), [](const TContentFile &a, const TContentFile &b) {
            return std::tie(a.ModifiedNs, a.Path) < std::tie(b.ModifiedNs, b.Path);
        });
        result.Groups.push_back(std::move(group));
    }
    std::sort(result.Groups.begin(), result.Groups.end(), [](const TDuplicateGroup &a, const TDuplicateGroup &b) {
        if (a.Reclaimable() != b.Reclaimable())
            return a.Reclaimable() > b.Reclaimable();
        return a.Copies.front().Path < b.Copies.front().Path;
    });
    std::sort(result.Notes.begin(), result.Notes.end(),
              [](const TDuplicateNote &a, const TDuplicateNote &b) { return a.Path < b.Path; });
    return result;
}
