// dirspan-report: the window's analysis for terminals and scripts.
#include "AnalysisCount.h"
#include "CaseFold.h"
#include "FilterFile.h"
#include "FilterLines.h"
#include "FilterLocation.h"
#include "FolderListing.h"
#include "ReportOptions.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

void Write(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The width a terminal gives a text: one column per UTF-8 character.
std::size_t Columns(const std::string &text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "dirspan-report: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    TReportOptions options;
    try {
        options = ParseReportOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        return Fail(std::string(e.what()) + "\n" + kReportUsage);
    }
    if (options.Help) {
        std::fputs(kReportUsage, stdout);
        return 0;
    }
    if (options.Version) {
        std::puts("1.4");
        return 0;
    }
    if (!FolderExists(options.Folder))
        return Fail("no such folder: " + options.Folder);

    std::string filter = "*", filterName = "All files";
    if (!options.FilterName.empty()) {
        try {
            const FilterSet::TFilterPlace place = options.FilterFile.empty()
                                                      ? FilterSet::FindFilterPlace()
                                                      : FilterSet::FixedFilterPlace(options.FilterFile);
            const std::string &file = place.File;
            const FilterSet::FilterLines lines = FilterSet::LoadFilterPlace(place).Lines;
            // The first line of that name, as the window's lookup by name finds it.
            const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string &line) {
                return line.find('=') != std::string::npos &&
                       FilterSet::NamesEqual(FilterSet::NameOf(line), options.FilterName);
            });
            if (found == lines.end())
                return Fail("no filter named \"" + options.FilterName + "\" in " + file);
            filterName = FilterSet::NameOf(*found);
            filter = FilterSet::ValueForName(lines, filterName);
        } catch (const std::exception &e) {
            return Fail(e.what());
        }
    } else if (options.HasPattern) {
        filter = options.Pattern;
        filterName = options.Pattern;
    }

    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);

    TFolderScanner scanner;
    scanner.ProcessMessages = [&scanner] {
        if (g_interrupted)
            scanner.CancelRequested = true;
    };
    const bool progress = isatty(STDERR_FILENO);
    TFolderCount count;
    ListSubfolders(scanner, options.Folder, count);
    CountSizes(scanner, options.Folder, true, filter, count, [&](std::size_t i) {
        if (g_interrupted)
            scanner.CancelRequested = true;
        if (progress) {
            std::fprintf(stderr, "\r\033[K%zu of %zu  ", i + 1, count.Folders.size());
            std::fwrite(count.Folders[i].data(), 1, count.Folders[i].size(), stderr);
            std::fflush(stderr);
        }
    });
    if (g_interrupted)
        count.Cancelled = true;
    if (progress)
        std::fputs("\r\033[K", stderr);

    std::vector<TBarText> bars = MakeBarTexts(options.Folder, count);
    std::stable_sort(bars.begin(), bars.end(), [](const TBarText &a, const TBarText &b) {
        return BarSortCompareDescending(static_cast<double>(a.Value), static_cast<double>(b.Value)) < 0;
    });

    if (options.Tsv) {
        for (const TBarText &bar : bars)
            Write(std::to_string(bar.Value) + "\t" + bar.StringData + "\n");
        if (count.Cancelled)
            std::fputs("Cancelled\n", stderr);
    } else {
        Write(options.Folder + "\n");
        for (const std::string &line : CountTitleLines(filterName, count))
            Write(line + "\n");
        // The arrows stand in one column, as in the window.
        std::size_t leadWidth = 0;
        for (const TBarText &bar : bars)
            leadWidth = std::max(leadWidth, Columns(bar.Lead));
        for (const TBarText &bar : bars)
            Write(std::string(leadWidth - Columns(bar.Lead), ' ') + bar.Lead + bar.Tail + "\n");
    }
    std::fflush(stdout);
    return count.Cancelled ? 1 : 0;
}
