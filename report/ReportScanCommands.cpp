/*
 * Fills a folder count from one of two sources: a scan loaded from a file, or a walk of the disk
 * that writes a scan as it goes. CountScan loads the whole tree, then finds the folder in it,
 * settles the name to show and counts below it. ExportFolder gives a descriptor to the writer and
 * the writer to the walk, and finishes the scan only when the walk has run to its end. Both return
 * false with a message in error on failure, while a stopped walk returns true with count.Cancelled
 * set.
 */
#include "ReportScanCommands.h"

#include "HostName.h"
#include "ScanExport.h"
#include "ScanQuery.h"
#include "ScanReader.h"
#include "ScanWriter.h"
#include "Version.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

bool CountScan(const std::string &file, const std::string &folderInScan, const std::string &filter,
               TMeasure measure, TFolderCount &count, std::string &folder, std::string &error,
               std::vector<std::string> &notes)
{
    TScanTree tree;
    try {
        tree = LoadScan(file);
    } catch (const TScanError &e) {
        error = "cannot read the scan " + file + ": " + e.what();
        return false;
    } catch (const std::system_error &e) {
        error = "cannot read the scan " + file + ": " + std::strerror(e.code().value());
        return false;
    } catch (const std::exception &e) {
        error = "cannot read the scan " + file + ": " + e.what();
        return false;
    }
    // A scan that lists many such folders is named by its first few.
    constexpr std::size_t kNamed = 10;
    for (std::size_t i = 0; i < tree.Renamed.size() && i < kNamed; ++i) {
        const TScanTree::TRenamed &renamed = tree.Renamed[i];
        // "/" already ends in a slash, so one is added only to other parents: "/" and "a" give
        // "/a", not "//a".
        const std::string in = tree.Path(tree.Node(renamed.Folder).Parent);
        notes.push_back("the scan lists more than one folder '" + (in == "/" ? in : in + "/") + renamed.ScanName +
                        "': one is shown as '" + tree.Path(renamed.Folder) + "'");
    }
    if (tree.Renamed.size() > kNamed)
        notes.push_back(std::to_string(tree.Renamed.size() - kNamed) +
                        " more folders have the name of another folder beside them and are shown renamed");
    // Looked up after the notes are filled, so the caller has them even when the folder is
    // missing.
    const std::uint32_t found = tree.FindFolder(folderInScan);
    if (found == TScanTree::None) {
        error = "no folder " + folderInScan + " in the scan " + file;
        return false;
    }
    // A path given in full is shown as given, as a walk shows its folder;
    // one relative to the root is shown below the root's name.
    const std::string root(tree.Name(0));
    if (folderInScan.empty())
        folder = root;
    else if (folderInScan.front() == '/')
        folder = folderInScan;
    else {
        std::string relative = folderInScan;
        while (!relative.empty() && relative.back() == '/')
            relative.pop_back();
        // With the root "/data", "Photos/" becomes "/data/Photos" and "." the root alone; with the
        // root "/", "Photos" becomes "/Photos".
        folder = relative.empty() || relative == "." ? root : (root.back() == '/' ? root : root + "/") + relative;
    }
    CountScanFolder(tree, found, folder, filter, measure, count);
    return true;
}

bool ExportFolder(const std::string &folder, const std::string &file, const std::string &filter, TMeasure measure,
                  unsigned threads, bool oneFileSystem, std::chrono::milliseconds stallLimit,
                  const std::function<bool()> &stop, TFolderCount &count, std::string &error)
{
    const bool toStdout = file == "-";
    int fd = STDOUT_FILENO;
    if (!toStdout) {
        // O_TRUNC empties an existing file before the walk starts, so its earlier scan is gone
        // even if the walk is then stopped.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = "cannot write the scan " + file + ": " + std::strerror(errno);
            return false;
        }
    }
    const auto abandon = [&] {
        if (!toStdout) {
            ::close(fd);
            ::unlink(file.c_str());
        }
    };
    try {
        TScanWriter writer(fd, "dirspan", DIRSPAN_VERSION, static_cast<std::int64_t>(std::time(nullptr)),
                           ThisHostName());
        TScanExportOptions walk;
        walk.Threads = threads;
        walk.OneFileSystem = oneFileSystem;
        walk.StallTimeout = stallLimit;
        walk.Filter = filter;
        walk.Measure = measure;
        walk.ShouldStop = stop;
        // The walk counts as it saves: the table's figures are its own.
        if (!ExportScan(folder, writer, nullptr, walk, &count)) {
            // Returns before Finish, so callers must look at Cancelled as well as the result.
            count.Cancelled = true;
            abandon();
            return true;
        }
        writer.Finish();
    } catch (const std::system_error &e) {
        error = std::string(e.what());
        abandon();
        return false;
    }
    // A write error can surface as late as close. The message is built before unlink, which could
    // change errno, and abandon is not used here because it would close the descriptor a second
    // time.
    if (!toStdout && ::close(fd) != 0) {
        error = "cannot write the scan " + file + ": " + std::strerror(errno);
        ::unlink(file.c_str());
        return false;
    }
    return true;
}
