#include "ReportDuplicates.h"

#include "PathHold.h"
#include "SizeText.h"
#include "WalkThreads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TDuplicateResult ReportDuplicateSearch(const std::string &folder, std::vector<TContentFile> files, unsigned threads,
                                       std::chrono::seconds stallTimeout, const std::function<bool()> &interrupted,
                                       const std::function<std::string(const std::string &)> &forStderr,
                                       std::string &error)
{
    // The folder as the walk took it: its own path may go through links,
    // what lies below it is read without.
    const int root = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        error = folder + ": " + std::strerror(errno);
        return {};
    }
    const bool progressLine = isatty(STDERR_FILENO);
    TDuplicateProgress progress;
    std::atomic<bool> cancel{false};
    TDuplicateOptions options;
    // As many readers as the walk had workers: the same disk, the same
    // reasons (one on a spinning disk, where parallel reads make it seek).
    options.Threads = threads ? threads : DefaultWalkThreads(folder);
    options.StallTimeout = stallTimeout;
    options.Waiting = [&] {
        if (interrupted())
            cancel = true;
        if (progressLine) {
            const std::uint64_t toRead = progress.ToRead.load(), read = progress.Read.load();
            std::fprintf(stderr, "\r\033[KReading %s of %s  ",
                         ChooseBestSizeScale(static_cast<long double>(read)).c_str(),
                         ChooseBestSizeScale(static_cast<long double>(toRead)).c_str());
            std::fflush(stderr);
        }
    };
    TDuplicateResult result = FindDuplicates(root, std::move(files), options, progress, cancel);
    ::close(root);
    if (progressLine)
        std::fputs("\r\033[K", stderr);
    for (const TDuplicateNote &note : result.Notes) {
        const std::string path = forStderr(JoinPath(folder, note.Path));
        if (note.Why == TContentReadEnd::Changed)
            std::fprintf(stderr, "dirspan-report: '%s' changed during the search: left out\n", path.c_str());
        else if (note.Error == ETIMEDOUT)
            std::fprintf(stderr, "dirspan-report: '%s' did not answer: left out\n", path.c_str());
        else
            std::fprintf(stderr, "dirspan-report: cannot read '%s': %s\n", path.c_str(), std::strerror(note.Error));
    }
    return result;
}
