// Loads a saved scan the way the report and the window do, and says how
// long it took and how much memory the tree holds; or makes a larger scan
// out of one, its root's contents copied under one new root.
#include "ScanReader.h"
#include "ScanWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const char *const kUsage = "usage: dirspan-scan-bench SCAN [RUNS]\n"
                           "       dirspan-scan-bench --copies N SCAN OUT\n";

// The figure is the process's high-water mark, which Linux gives in KiB. It never falls, so after
// several loads it covers them all, not the last one alone.
long PeakKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Replays the subtree at from as nested sink calls, without recursion. It relies on a folder's
// descendants following it directly, up to but not including its End. With folder 0 (End 4),
// folder 1 (End 3) and files 2 and 3, the calls are begin 0, begin 1, file 2, end, file 3, end.
void Feed(const TScanTree &tree, std::uint32_t from, TScanSink &sink)
{
    std::vector<std::uint32_t> ends;
    for (std::uint32_t i = from; i < tree.Node(from).End; ++i) {
        // A loop, because several nested folders can end at the same index; the innermost is on
        // top and closes first.
        while (!ends.empty() && i >= ends.back()) {
            sink.EndFolder();
            ends.pop_back();
        }
        if (tree.Folder(i)) {
            sink.BeginFolder(tree.Entry(i));
            ends.push_back(tree.Node(i).End);
        } else {
            sink.File(tree.Entry(i));
        }
    }
    // Folders that reach to the end of the subtree, from itself among them, are still open here,
    // since i never gets to their End.
    while (!ends.empty()) {
        sink.EndFolder();
        ends.pop_back();
    }
}

// A sink that renames the copy's top folder.
class TRenamed : public TScanSink {
public:
    // Keeps only a reference to the sink, which must outlive this object.
    TRenamed(TScanSink &to, std::string name) : to_(to), name_(std::move(name)) {}
    void BeginFolder(const TScanEntry &folder) override
    {
        TScanEntry e = folder;
        // Depth is 0 only for the outermost folder, so the folders inside it keep their names.
        if (depth_++ == 0)
            e.Name = name_;
        to_.BeginFolder(e);
    }
    void File(const TScanEntry &file) override { to_.File(file); }
    void EndFolder() override
    {
        --depth_;
        to_.EndFolder();
    }

private:
    TScanSink &to_;
    std::string name_;
    int depth_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--copies") == 0) {
        if (argc != 5) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const int copies = std::atoi(argv[2]);
        const TScanTree tree = LoadScan(argv[3]);
        const int fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(argv[4]);
            return 2;
        }
        TScanWriter writer(fd, "dirspan-scan-bench", "1", tree.Timestamp);
        TScanEntry root = tree.Entry(0);
        writer.BeginFolder(root);
        for (int c = 0; c < copies; ++c) {
            TRenamed renamed(writer, "copy" + std::to_string(c));
            // Starts at the source's root, so each copy is a whole tree whose root is renamed to
            // copy0, copy1 and so on.
            Feed(tree, 0, renamed);
        }
        writer.EndFolder();
        writer.Finish();
        ::close(fd);
        // Each copy brings its own root, and the new root adds one: 3 copies of 10 entries make
        // 31.
        std::printf("%zu entries\n", tree.Size() * static_cast<std::size_t>(copies) + 1);
        return 0;
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fputs(kUsage, argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<double> ms;
    std::size_t entries = 0, memory = 0, names = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const TScanTree tree = LoadScan(argv[1]);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        entries = tree.Size();
        memory = tree.MemoryUsed();
        // Reset for each run, so that the sum is one tree's names, like memory.
        names = 0;
        for (std::uint32_t i = 0; i < tree.Size(); ++i)
            names += tree.Node(i).NameLength;
    }
    std::sort(ms.begin(), ms.end());
    // With an even number of runs this takes the upper of the two middle times: of 4, the third
    // smallest.
    std::printf("%zu entries; load median %.0f ms (min %.0f, max %.0f) of %d runs\n", entries, ms[ms.size() / 2],
                ms.front(), ms.back(), runs);
    std::printf("tree: %zu bytes, %.1f per entry besides the %zu bytes of names; node %zu bytes; peak RSS %ld KiB\n",
                memory, entries ? static_cast<double>(memory - names) / static_cast<double>(entries) : 0.0, names,
                sizeof(TScanTree::TNode), PeakKiB());
    return 0;
}
