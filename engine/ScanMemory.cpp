/*
 * Decides how much memory loading a scan may use. A budget set for the whole process wins;
 * otherwise ScanMemoryBudget works one out from the memory available at each call, so the default
 * can change between calls. It also parses sizes given as text and builds the error for a budget
 * exceeded.
 */
#include "ScanMemory.h"

#include "SizeText.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// 0 for the default.
std::atomic<std::size_t> g_budget{0};

// MemAvailable of /proc/meminfo: what can be had without swapping, page
// cache that can be dropped included. Free pages when it cannot be read.
std::size_t AvailableMemory()
{
    if (std::FILE *meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, meminfo))
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(meminfo);
        if (found)
            return static_cast<std::size_t>(kib) * 1024;
    }
    // Page cache is not counted here, so this can come out well below MemAvailable.
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
    return std::numeric_limits<std::size_t>::max();
}

} // namespace

std::size_t ScanMemoryBudget()
{
    if (const std::size_t set = g_budget.load(std::memory_order_relaxed))
        return set;
    std::size_t available = AvailableMemory();
    struct rlimit limit {};
    // An address space limit below the available memory would be met first, so it takes its place:
    // 16 GiB available under a limit of 4 GiB gives a budget of 2 GiB.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < available)
        available = static_cast<std::size_t>(limit.rlim_cur);
    return available / 2;
}

void SetScanMemoryBudget(std::optional<std::size_t> bytes)
{
    // No value and 0 are stored alike, and both bring the default back.
    g_budget.store(bytes.value_or(0), std::memory_order_relaxed);
}

TScanMemoryLimit::TScanMemoryLimit(std::size_t budget, std::uint64_t entries)
    : std::runtime_error("the scan needs more memory than the " +
                         ChooseBestSizeScale(static_cast<long double>(budget)) +
                         " allowed for it (loading stopped after " + std::to_string(entries) + " entries)"),
      Budget(budget)
{
}

// Takes digits, then optionally one of k, m, g, t in either case, itself optionally followed by a
// b: "512M" and "512mb" both give 536870912. Blanks, a sign or a bare "B" are refused.
std::optional<std::size_t> ParseMemorySize(const std::string &text)
{
    std::size_t value = 0, digits = 0, i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        const auto digit = static_cast<std::size_t>(text[i] - '0');
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (digits == 0)
        return std::nullopt;
    unsigned shift = 0;
    if (i < text.size()) {
        switch (text[i]) {
        case 'k': case 'K': shift = 10; break;
        case 'm': case 'M': shift = 20; break;
        case 'g': case 'G': shift = 30; break;
        case 't': case 'T': shift = 40; break;
        default: return std::nullopt;
        }
        ++i;
        if (i < text.size() && (text[i] == 'B' || text[i] == 'b'))
            ++i;
    }
    // Refuses trailing text, and 0, which as a budget would mean the default. The last test keeps
    // the shift from losing high bits: with a 64-bit size_t, 16777215 is the most that 't' allows.
    if (i != text.size() || value == 0 || value > (std::numeric_limits<std::size_t>::max() >> shift))
        return std::nullopt;
    return value << shift;
}

// The budget belongs to the process, so other threads see it too while the object lives. Nested
// ones must end in reverse order for the first setting to come back.
TScopedScanMemoryBudget::TScopedScanMemoryBudget(std::size_t bytes)
{
    if (const std::size_t set = g_budget.load(std::memory_order_relaxed))
        before_ = set;
    SetScanMemoryBudget(bytes);
}

TScopedScanMemoryBudget::~TScopedScanMemoryBudget()
{
    SetScanMemoryBudget(before_);
}
