#include "ReportOptions.h"

#include <stdexcept>

const char *const kReportUsage =
    "Usage: dirspan-report FOLDER [--filter NAME | --pattern FILTER_STRING] [--tsv]\n"
    "Shows where the disk space in FOLDER goes: one line per immediate subfolder\n"
    "and one for the folder's own files, largest first, as Dirspan's window does.\n"
    "\n"
    "  --filter NAME           count only files that match the named filter of\n"
    "                          Dirspan's filter file (DirspanFilters.txt beside\n"
    "                          the program)\n"
    "  --filter-file PATH      read the named filters from PATH instead\n"
    "  --pattern FILTER_STRING count only files matching the patterns, e.g.\n"
    "                          '*.jpg;*.gif' (\"*\" any run of characters, \"?\" one)\n"
    "  --tsv                   print byte count, a tab and the full path per line\n"
    "                          (\"*\" before the folder's path for its own files)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 cancelled (Ctrl+C), 2 bad folder, filter or options.\n";

TReportOptions ParseReportOptions(const std::vector<std::string> &arguments)
{
    TReportOptions options;
    bool haveFolder = false, endOfOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        auto value = [&](const char *option) -> const std::string & {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(std::string(option) + " needs a value");
            return arguments[++i];
        };
        if (!endOfOptions && a == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && a == "--help") {
            options.Help = true;
        } else if (!endOfOptions && a == "--version") {
            options.Version = true;
        } else if (!endOfOptions && a == "--tsv") {
            options.Tsv = true;
        } else if (!endOfOptions && a == "--filter") {
            options.FilterName = value("--filter");
            if (options.FilterName.empty())
                throw std::invalid_argument("--filter needs a name");
        } else if (!endOfOptions && a == "--filter-file") {
            options.FilterFile = value("--filter-file");
        } else if (!endOfOptions && a == "--pattern") {
            options.Pattern = value("--pattern");
            options.HasPattern = true;
        } else if (!endOfOptions && a.size() > 1 && a[0] == '-') {
            throw std::invalid_argument("unknown option " + a);
        } else if (!haveFolder) {
            options.Folder = a;
            haveFolder = true;
        } else {
            throw std::invalid_argument("more than one folder given");
        }
    }
    if (options.Help || options.Version)
        return options;
    if (!haveFolder)
        throw std::invalid_argument("no folder given");
    if (!options.FilterName.empty() && options.HasPattern)
        throw std::invalid_argument("--filter and --pattern exclude each other");
    return options;
}
