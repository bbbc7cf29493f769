// Makes a reproducible folder tree for benchmarks: about 300,000 files in
// about 14,000 folders by default, with sizes set by truncation so the tree
// takes next to no disk space.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    const char *const usage = "usage: dirspan-make-tree FOLDER [FILES [FOLDERS]]\n"
                              "Makes a reproducible tree of FILES files (300000) in FOLDERS folders (14000).\n";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "dirspan-make-tree: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    if (argc < 2 || argc > 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string root = argv[1];
    const long files = argc > 2 ? std::atol(argv[2]) : 300000;
    const long folders = argc > 3 ? std::atol(argv[3]) : 14000;
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(root.c_str());
        return 1;
    }
    std::mt19937_64 random(42);
    static const char *kExtensions[] = {".jpg", ".gif", ".png", ".txt", ".mp3", ".c", ".h", ".o", ".pdf", ""};
    std::vector<std::string> made = {root};
    std::vector<int> depth = {0};
    // Folders: each new one goes under a random existing folder, biased
    // towards recent ones so the tree gets some depth (up to about 12).
    for (long i = 1; i < folders; ++i) {
        std::size_t parent = random() % made.size();
        if (random() % 2)
            parent = made.size() - 1 - random() % std::min<std::size_t>(made.size(), 50);
        if (depth[parent] >= 12)
            parent = random() % std::min<std::size_t>(made.size(), 20);
        const std::string path = made[parent] + "/dir" + std::to_string(i);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(path.c_str());
            return 1;
        }
        made.push_back(path);
        depth.push_back(depth[parent] + 1);
    }
    for (long i = 0; i < files; ++i) {
        const std::string &folder = made[random() % made.size()];
        const std::string path = folder + "/file" + std::to_string(i) + kExtensions[random() % 10];
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        // Mostly small files with a long tail, as real trees have.
        const off_t size = static_cast<off_t>(random() % 4096) << (random() % 12);
        if (::ftruncate(fd, size) != 0)
            std::perror(path.c_str());
        ::close(fd);
    }
    std::printf("%ld files in %ld folders under %s\n", files, folders, root.c_str());
    return 0;
}
