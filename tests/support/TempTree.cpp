/*
 * Builds throwaway file trees for tests and measures them independently of the scanner under test.
 * A TempTree owns a fresh folder under the system's temporary directory, its methods fill that
 * folder by relative path, and its destructor removes it. The free functions scatter a repeatable
 * random tree, or read sizes back from the disk for comparison.
 */
#include "TempTree.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TempTree::TempTree()
{
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // path.
    std::string pattern = (fs::temp_directory_path() / "dirspan-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
}

TempTree::~TempTree()
{
    // rm walks descriptor by descriptor: std::filesystem goes by whole
    // paths, which grows with the square of a deep chain's depth.
    const std::string command = "rm -rf -- '" + root_ + "'";
    if (std::system(command.c_str()) != 0) {
        // Errors are dropped here because a destructor must not throw.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

void TempTree::Folder(const std::string &relative) const
{
    fs::create_directories(Path(relative));
}

// Works relative to an open folder, so the chain may grow deeper than a single path can name. Each
// level gets a file "f" beside the next folder: depth 3 with fileSize 10 makes three files, 30
// bytes in all, and the deepest folder stays empty. The name must not be "f" or already exist in
// the root, since mkdirat would then fail.
std::string TempTree::Chain(const std::string &name, int depth, std::int64_t fileSize) const
{
    int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    std::string deepest = root_;
    for (int i = 0; i < depth && fd >= 0; ++i) {
        const int file = ::openat(fd, "f", O_CREAT | O_WRONLY, 0644);
        const bool made = ::mkdirat(fd, name.c_str(), 0755) == 0 && file >= 0 && ::ftruncate(file, fileSize) == 0;
        if (file >= 0)
            ::close(file);
        const int next = made ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        // Only one folder descriptor is kept open per step; a failed step leaves -1, which ends
        // the loop and is thrown on below.
        fd = next;
        deepest += "/" + name;
    }
    if (fd < 0)
        throw std::runtime_error("cannot make a chain of " + name + " in " + root_);
    ::close(fd);
    return deepest;
}

std::vector<std::string> ScatterTree(const TempTree &tree, unsigned seed, int folders, int files,
                                     const std::vector<std::string> &names)
{
    // The same seed gives the same tree, as mt19937's sequence is fixed by the standard and each
    // draw is reduced with a plain remainder.
    std::mt19937 random(seed);
    // The empty string stands for the root, so there is a parent to draw from the start. The names
    // list must not be empty, or the remainder would divide by zero.
    std::vector<std::string> made = {""};
    for (int i = 0; i < folders; ++i) {
        const std::string parent = made[random() % made.size()];
        const std::string name = names[random() % names.size()] + std::to_string(i);
        made.push_back(parent.empty() ? name : parent + "/" + name);
        tree.Folder(made.back());
    }
    for (int i = 0; i < files; ++i) {
        const std::string parent = made[random() % made.size()];
        const std::string name = std::to_string(i) + names[random() % names.size()];
        tree.File(parent.empty() ? name : parent + "/" + name, random() % 5000);
    }
    return made;
}

void TempTree::File(const std::string &relative, std::int64_t size) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << std::string(static_cast<std::size_t>(size), 'x');
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void TempTree::SparseFile(const std::string &relative, std::int64_t size) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    { std::ofstream touch(path); }
    // Growing the file sets its length without writing data, so OracleTotal sees the full size
    // while DuBytes sees only the blocks in use.
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

void TempTree::Link(const std::string &target, const std::string &relative) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
}

std::int64_t OracleTotal(const std::string &folder, const std::string &patterns)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = patterns.find(';', start);
        // For "*.jpg;*.png" the first pass takes 5 characters and start becomes 6; on the last, at
        // is npos and substr takes the rest.
        list.push_back(patterns.substr(start, at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    std::int64_t total = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // is_directory follows links, hence the second check: a link to a folder is counted as an
        // entry, with the link's own size from lstat.
        if (it->is_directory() && !it->is_symlink())
            continue;
        const std::string name = it->path().filename().string();
        bool matches = false;
        for (const std::string &p : list)
            matches = matches || p == "*" || fnmatch(p.c_str(), name.c_str(), 0) == 0;
        if (!matches)
            continue;
        struct stat st;
        if (::lstat(it->path().c_str(), &st) == 0)
            total += st.st_size;
    }
    return total;
}

bool Exists(const std::string &path)
{
    struct stat st;
    // lstat makes a dangling link count as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::int64_t DuBytes(const std::string &folder)
{
    const std::string command = "du -s -B1 '" + folder + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
    long long bytes = -1;
    if (!pipe || std::fscanf(pipe.get(), "%lld", &bytes) != 1)
        return -1;
    return bytes;
}
