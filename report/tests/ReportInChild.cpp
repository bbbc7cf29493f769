/*
 * Replaces this program's unaligned operator new and delete with malloc-based ones that can fail
 * once on request, and uses that to run the report in a child process that runs out of memory at a
 * chosen point. The child sends its output to two temporary files, sets the environment and
 * installs a hook that arms the failure, then calls RunReport directly. Once the child has ended,
 * the parent reads the files into the result.
 */
#include "ReportInChild.h"

#include "InChild.h"
#include "ReportEntry.h"
#include "ReportHistory.h"
#include "RunReport.h"
#include "TempTree.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <unistd.h>

// This program's allocations go through here, so that one of them can fail
// on purpose. The aligned forms keep the library's own, paired among
// themselves.
namespace {

// Only the thread that arms it sees the failure. Allocate clears it before throwing, so the code
// that handles the error can allocate again.
thread_local bool t_failNextAllocation = false;

void *Allocate(std::size_t size)
{
    if (t_failNextAllocation) {
        t_failNextAllocation = false;
        throw std::bad_alloc();
    }
    // As the standard asks of operator new: a new handler may free memory, so malloc is tried
    // again after each call to it, until it throws or none is installed.
    for (;;) {
        if (void *p = std::malloc(size == 0 ? 1 : size))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

TReportInChild RunReportOutOfMemoryAtHistoryRows(const std::vector<std::string> &arguments,
                                                 const std::vector<std::string> &environment)
{
    TempTree outputs;
    const std::string outFile = outputs.Path("out"), errFile = outputs.Path("err");
    // Text still buffered here would be copied into the child and written a second time by its own
    // flush.
    std::fflush(nullptr);
    TReportInChild result;
    result.status = ExitStatusInChild([&] {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            return 124;
        for (const std::string &entry : environment) {
            const std::size_t equals = entry.find('=');
            ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        BeforeGatheringHistoryRows = [] { t_failNextAllocation = true; };
        std::vector<std::string> args = {"dirspan-report"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        // argv points into the strings of args, so args must not change from here on.
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int status = RunReport(static_cast<int>(args.size()), argv.data());
        std::fflush(nullptr);
        return status;
    });
    result.out = ReadAll(outFile);
    result.err = ReadAll(errFile);
    return result;
}
