// Makes a reproducible tree of real bytes for the duplicate search's
// benchmark: about 20,000 files and 2 GB by default, sizes drawn from a
// Pareto distribution (many small files, a few large ones take most of the
// bytes), with about 15 % extra copies spread over other folders, and the
// cases a duplicate finder can get wrong: files of a copy's size with other
// bytes, files whose first 4 KiB are a copy's and whose tail is not, and
// second names (hard links) of files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TFile {
    std::uint64_t Seed;
    std::uint64_t Bytes;
    std::uint64_t TailSeed = 0; // other bytes from 4 KiB on, when not 0
};

// The bytes of a file: a stream of 64-bit words from its seed, so that two
// files of one seed and size hold the same bytes.
bool WriteFile(const std::string &path, const TFile &file, std::vector<std::uint64_t> &buffer)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::mt19937_64 head(file.Seed), tail(file.TailSeed);
    std::uint64_t done = 0;
    while (done < file.Bytes) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() * 8, file.Bytes - done));
        for (std::size_t i = 0; i < (chunk + 7) / 8; ++i) {
            const bool inTail = file.TailSeed != 0 && done + i * 8 >= 4096;
            buffer[i] = inTail ? tail() : head();
        }
        if (::write(fd, buffer.data(), chunk) != static_cast<ssize_t>(chunk)) {
            ::close(fd);
            return false;
        }
        done += chunk;
    }
    return ::close(fd) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *const usage = "usage: dirspan-make-content-tree FOLDER [FILES [MEGABYTES]]\n"
                              "Makes a reproducible tree of about FILES files (20000) holding about MEGABYTES\n"
                              "(2000) of real bytes, with about 15 % extra copies.\n";
    if (argc < 2 || argc > 4 || argv[1][0] == '-') {
        std::fputs(usage, argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const std::string root = argv[1];
    const long files = argc > 2 ? std::atol(argv[2]) : 20000;
    const double megabytes = argc > 3 ? std::atof(argv[3]) : 2000;
    if (::mkdir(root.c_str(), 0755) != 0) {
        std::perror(root.c_str());
        return 1;
    }
    std::mt19937_64 random(7);
    // Folders: 2 % of the files' count, each under a random earlier one.
    std::vector<std::string> folders = {root};
    for (long i = 1; i < std::max(2L, files / 50); ++i) {
        const std::string path = folders[random() % folders.size()] + "/d" + std::to_string(i);
        if (::mkdir(path.c_str(), 0755) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        folders.push_back(path);
    }
    // The originals' sizes: Pareto (shape 1.2, from 1 KiB), at most 256 MiB,
    // then scaled to the bytes asked for.
    const long originals = files * 85 / 100;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> raw(static_cast<std::size_t>(originals));
    for (double &size : raw)
        size = std::min(1024.0 / std::pow(1.0 - unit(random), 1.0 / 1.2), 256.0 * 1024 * 1024);
    double total = 0;
    for (double size : raw)
        total += size;
    const double scale = megabytes * 1e6 * 0.87 / total; // the copies bring the rest
    std::vector<TFile> made;
    std::vector<std::string> paths;
    std::vector<std::uint64_t> buffer(1 << 17);
    auto place = [&](const TFile &file, const char *stem) {
        const std::string path = folders[random() % folders.size()] + "/" + stem + std::to_string(paths.size()) + ".bin";
        if (!WriteFile(path, file, buffer)) {
            std::perror(path.c_str());
            std::exit(1);
        }
        paths.push_back(path);
        made.push_back(file);
    };
    for (long i = 0; i < originals; ++i)
        place({random() | 1, std::max<std::uint64_t>(1, static_cast<std::uint64_t>(raw[i] * scale))}, "f");
    // Extra copies (15 %), of originals chosen at random.
    for (long i = 0; i < files * 13 / 100; ++i)
        place(made[random() % static_cast<std::size_t>(originals)], "copy");
    // Same size, other bytes; same head, other tail (files above 4 KiB).
    for (long i = 0; i < files / 100; ++i) {
        TFile file = made[random() % static_cast<std::size_t>(originals)];
        file.Seed = random() | 1;
        place(file, "samesize");
    }
    for (long i = 0; i < files / 100;) {
        TFile file = made[random() % static_cast<std::size_t>(originals)];
        if (file.Bytes <= 8192 || file.TailSeed)
            continue;
        file.TailSeed = random() | 1;
        place(file, "samehead");
        ++i;
    }
    // Second names of files, some of them of copies.
    for (long i = 0; i < files / 200; ++i) {
        const std::string &target = paths[random() % paths.size()];
        const std::string link = folders[random() % folders.size()] + "/link" + std::to_string(i) + ".bin";
        if (::link(target.c_str(), link.c_str()) != 0) {
            std::perror(link.c_str());
            return 1;
        }
    }
    std::uint64_t bytes = 0;
    for (const TFile &file : made)
        bytes += file.Bytes;
    std::printf("%zu files, %.0f MB, in %zu folders\n", made.size(), bytes / 1e6, folders.size());
    return 0;
}
