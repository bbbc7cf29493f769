/*
 * Turns the command line into a TReportOptions, or throws std::invalid_argument with a message
 * meant for the user. ParseReportOptions works in two stages: a loop over the arguments fills the
 * fields and checks each value on its own, then a row of tests refuses combinations that do not go
 * together. The second stage needs the whole line read, so the order of options does not matter to
 * it. Small helpers check the numbers and the filter string. The report relies on these checks and
 * does not repeat them.
 */
#include "ReportOptions.h"

#include "ReportHistory.h"
#include "ScanMemory.h"
#include "Wildcard.h"

#include <stdexcept>
#include <string_view>

// Printed for --help and also added below the message of a refused command line. The exit statuses
// listed at its end are the ones the report returns, so both have to change together. Backslashes
// are escaped for C++ here: four in the source print as two.
const char *const kReportUsage =
    "Usage: dirspan-report FOLDER [--filter NAME | --pattern FILTER_STRING]\n"
    "                             [--disk-usage] [-x] [--tsv] [--null] [--threads N]\n"
    "                             [--stall-timeout SECONDS]\n"
    "                             [--compare [DATE]] [--no-history]\n"
    "       dirspan-report FOLDER --largest N | --types | --duplicates\n"
    "                             [options as above]\n"
    "       dirspan-report FOLDER --export FILE [--quiet] [options as above]\n"
    "       dirspan-report --scan FILE [FOLDER-IN-SCAN] [--max-memory SIZE]\n"
    "                             [options as above]\n"
    "Shows where the disk space in FOLDER goes: one line per immediate subfolder\n"
    "and one for the folder's own files, largest first, as Dirspan's window does.\n"
    "\n"
    "  --filter NAME           count only files that match the named filter of\n"
    "                          Dirspan's filter file (DirspanFilters.txt beside\n"
    "                          the program when that folder is writable, else\n"
    "                          in ~/.config/dirspan/, as the window finds it)\n"
    "  --filter-file PATH      read the named filters from PATH instead\n"
    "  --pattern FILTER_STRING count only files matching the patterns, e.g.\n"
    "                          '*.jpg;*.gif' (\"*\" any run of characters, \"?\" one)\n"
    "  --disk-usage            count the space files take on disk (allocated\n"
    "                          blocks), a file of several hard links once per\n"
    "                          folder, instead of their sizes\n"
    "  -x, --one-file-system   do not enter folders on other file systems: other\n"
    "                          devices and mount points, bind mounts among them\n"
    "  --tsv                   print byte count, a tab and the full path per line\n"
    "                          (\"*\" before the folder's path for its own files);\n"
    "                          in paths, backslash, tab, newline and carriage\n"
    "                          return are written as \\\\, \\t, \\n and \\r\n"
    "  --null                  the same records, but each ended by a NUL byte\n"
    "                          instead of a newline and with paths unchanged\n"
    "                          (for xargs -0 and the like)\n"
    "  --threads N             walk with N worker threads (default: chosen for the disk)\n"
    "  --stall-timeout SECONDS leave out a folder that gives no answer for SECONDS\n"
    "                          (a hung network or FUSE mount): it is named on\n"
    "                          standard error as not responding, not counted, and\n"
    "                          the report ends without it (default 10; 0 waits for\n"
    "                          ever)\n"
    "  --compare [DATE]        add the change since an earlier count of FOLDER with\n"
    "                          the same filter: the last one, or the last one made\n"
    "                          by DATE (2026-12-03 or 2026-12-03T14:05, local time);\n"
    "                          --tsv and --null put it between bytes and path\n"
    "                          (+N, -N, 0, new; >= or <= in front when a folder could\n"
    "                          not be read in full; empty with no earlier count)\n"
    "  --no-history            do not keep this count; counts are kept for later\n"
    "                          comparison in $XDG_STATE_HOME/dirspan/ (by default\n"
    "                          ~/.local/state/dirspan/)\n"
    "  --export FILE           also save the whole walk to FILE (\"-\" for standard\n"
    "                          output) as a scan in ncdu's JSON export format,\n"
    "                          which ncdu -f, gdu -f and --scan read; the report\n"
    "                          then goes to standard error\n"
    "  --quiet                 with --export, no report\n"
    "  --scan FILE             report on a saved scan (ncdu's or gdu's JSON export,\n"
    "                          plain or gzip-compressed; \"-\" for standard input)\n"
    "                          instead of the disk: on its root folder, or on\n"
    "                          FOLDER-IN-SCAN, a path in it or relative to its root\n"
    "  --max-memory SIZE       with --scan, stop loading a scan that needs more memory\n"
    "                          than SIZE (bytes, or with k, M, G or T: 800M, 4G);\n"
    "                          by default half of the memory available\n"
    "  --largest N             print the N largest matching files instead (size,\n"
    "                          date modified, path relative to FOLDER), largest\n"
    "                          first, of equal size the shorter path first;\n"
    "                          --tsv and --null give bytes, the time\n"
    "                          modified in seconds since 1970 and the full path\n"
    "  --types                 print the matching files by extension instead (the\n"
    "                          text after the last dot, letter case ignored):\n"
    "                          size, file count, share, extension; --tsv and\n"
    "                          --null give bytes, count and the extension, empty\n"
    "                          for names without one\n"
    "  --duplicates            print the groups of matching files with equal\n"
    "                          contents instead, the most space reclaimable\n"
    "                          first: a line per group (size of a copy, copies,\n"
    "                          what the copies beyond one take), its copies\n"
    "                          below it, oldest first, then \"Reclaimable: X\";\n"
    "                          files are compared by size, then by a 128-bit\n"
    "                          hash of their contents (XXH3); the names of one\n"
    "                          file (hard links) are one file, and only regular\n"
    "                          files of at least a byte are read; --tsv and --null\n"
    "                          give a record per copy: group number, bytes of a\n"
    "                          copy and the full path. Files that could not be\n"
    "                          read, or changed while read, are named on\n"
    "                          standard error and left out of the groups\n"
    "  --help, --version\n"
    "\n"
    "Sizes in the text form use the locale's decimal separator; --tsv and --null\n"
    "write plain digits. On a terminal, in every form, --tsv and --null too,\n"
    "control characters, invisible characters and bytes that are not UTF-8 in\n"
    "names are shown escaped, as in --tsv or in octal (ESC as \\033).\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  cancelled (Ctrl+C)\n"
    "  2  error: bad folder, filter, option or scan, or output that could not be\n"
    "     written\n"
    "  3  done, but some folders could not be read or did not answer in time\n"
    "     (each is named on standard error): the totals are at least what is\n"
    "     shown\n";

namespace {

// N of --threads: a whole number from 1 to 256, digits only.
unsigned ThreadCount(const std::string &text)
{
    // The test of n before each step keeps it small however long the text is. "2567" passes the
    // loop, since n is 256 before the last digit, and is refused by the range test below; with
    // "25678" the loop stops at the 8, where n is already 2567. Leading zeros do no harm: "008"
    // gives 8.
    unsigned n = 0;
    bool valid = !text.empty();
    for (const char c : text) {
        if (c < '0' || c > '9' || n > 256) {
            valid = false;
            break;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || n < 1 || n > 256)
        throw std::invalid_argument("--threads needs a whole number from 1 to 256, not \"" + text + "\"");
    return n;
}

// SECONDS of --stall-timeout: a whole number from 0 to 86,400, digits only.
unsigned StallSeconds(const std::string &text)
{
    unsigned n = 0;
    // Five characters are enough for 86400 and keep an accepted value far from overflow. In a
    // longer text n may wrap, which is defined for unsigned, but valid is already false then. The
    // limit counts characters, not value, so "000010" is refused although it is 10.
    bool valid = !text.empty() && text.size() <= 5;
    for (const char c : text) {
        if (c < '0' || c > '9')
            valid = false;
        else
            n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Zero is let through, unlike in the other two number options: here it is a setting of its
    // own, to wait without limit.
    if (!valid || n > 86400)
        throw std::invalid_argument("--stall-timeout needs a whole number of seconds from 0 to 86400, not \"" + text +
                                    "\"");
    return n;
}

// N of --largest: a whole number from 1 to 1,000,000, digits only.
std::size_t FileCount(const std::string &text)
{
    std::size_t n = 0;
    // Seven characters are what the largest value, 1000000, takes; as above, a longer text is
    // refused whatever n has become.
    bool valid = !text.empty() && text.size() <= 7;
    for (const char c : text) {
        if (c < '0' || c > '9')
            valid = false;
        else
            n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    // Zero has to be refused, because a Largest of 0 stands for an option that was not given.
    if (!valid || n < 1 || n > 1000000)
        throw std::invalid_argument("--largest needs a whole number from 1 to 1000000, not \"" + text + "\"");
    return n;
}

// Whether a filter string has at least one pattern left after trimming, as
// the matcher trims them; one without matches no file at all.
bool HasAnyPattern(std::string_view filter)
{
    // Looks at one piece between semicolons per round and stops at the first that is not empty
    // after trimming. For ";*.jpg" the first piece is empty, the view moves past the semicolon,
    // and "*.jpg" gives true. An empty filter is a single empty piece and gives false.
    for (;;) {
        const std::size_t at = filter.find(';');
        // When no semicolon is left, at is npos and substr takes the whole rest, so the last piece
        // is tested before the loop gives up.
        if (!TrimPiece(filter.substr(0, at)).empty())
            return true;
        if (at == std::string_view::npos)
            return false;
        filter.remove_prefix(at + 1);
    }
}

} // namespace

TReportOptions ParseReportOptions(const std::vector<std::string> &arguments)
{
    // An option given twice simply overwrites its field, so the last value counts: "--threads 2
    // --threads 4" gives 4.
    TReportOptions options;
    bool haveFolder = false, endOfOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        // Takes the argument after the option and moves i onto it, so that the loop's own step
        // then passes it by. The value is not examined here: in "--pattern --tsv" the pattern is
        // "--tsv", and the table option is not set. The reference points into arguments, which
        // outlives the loop.
        auto value = [&](const char *option) -> const std::string & {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(std::string(option) + " needs a value");
            return arguments[++i];
        };
        // After "--" every option branch is closed by endOfOptions and arguments can only be the
        // folder, which is how a folder named "-x" is given. A second "--" is then taken as a
        // folder name as well.
        if (!endOfOptions && a == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && a == "--help") {
            options.Help = true;
        } else if (!endOfOptions && a == "--version") {
            options.Version = true;
        } else if (!endOfOptions && a == "--tsv") {
            options.Tsv = true;
        } else if (!endOfOptions && a == "--null") {
            options.Null = true;
        } else if (!endOfOptions && a == "--disk-usage") {
            options.DiskUsage = true;
        } else if (!endOfOptions && (a == "-x" || a == "--one-file-system")) {
            options.OneFileSystem = true;
        } else if (!endOfOptions && a == "--no-history") {
            options.NoHistory = true;
        } else if (!endOfOptions && a == "--compare") {
            options.Compare = true;
            // DATE is optional: the next argument is it when it looks like one.
            if (i + 1 < arguments.size() && LooksLikeDate(arguments[i + 1])) {
                // Whatever begins like a date is taken as DATE and never as the folder, so
                // "--compare 2026-photos" is refused. Such a folder can stand before --compare, or
                // after "--" as in "--compare -- 2026-photos".
                options.CompareDate = arguments[++i];
                // The report parses this text again and uses the result without a test, so a bad
                // date must be stopped here.
                if (!ParseCompareDate(options.CompareDate))
                    throw std::invalid_argument("--compare needs a date such as 2026-12-03 or 2026-12-03T14:05, not \"" +
                                                options.CompareDate + "\"");
            }
        } else if (!endOfOptions && a == "--quiet") {
            options.Quiet = true;
        } else if (!endOfOptions && a == "--export") {
            options.Export = value("--export");
            // An empty Export means that nothing is exported, so an empty value would drop the
            // option silently instead of failing.
            if (options.Export.empty())
                throw std::invalid_argument("--export needs a file, or \"-\" for standard output");
        } else if (!endOfOptions && a == "--scan") {
            options.Scan = value("--scan");
            // Likewise an empty Scan stands for a walk of the disk.
            if (options.Scan.empty())
                throw std::invalid_argument("--scan needs a file");
        } else if (!endOfOptions && a == "--max-memory") {
            const std::string &text = value("--max-memory");
            const std::optional<std::size_t> bytes = ParseMemorySize(text);
            if (!bytes)
                throw std::invalid_argument("--max-memory needs a size such as 800M or 4G, not \"" + text + "\"");
            // A MaxMemory of zero counts as not given: the report sets a budget only for another
            // value.
            options.MaxMemory = *bytes;
        } else if (!endOfOptions && a == "--largest") {
            // FileCount gives at least 1, so the later tests can use Largest itself as the sign
            // that the option was given.
            options.Largest = FileCount(value("--largest"));
        } else if (!endOfOptions && a == "--types") {
            options.Types = true;
        } else if (!endOfOptions && a == "--duplicates") {
            options.Duplicates = true;
        } else if (!endOfOptions && a == "--threads") {
            options.Threads = ThreadCount(value("--threads"));
        } else if (!endOfOptions && a == "--stall-timeout") {
            options.StallTimeout = StallSeconds(value("--stall-timeout"));
        } else if (!endOfOptions && a == "--filter") {
            options.FilterName = value("--filter");
            // The report looks up a named filter only when FilterName is not empty; an empty one
            // would count all files.
            if (options.FilterName.empty())
                throw std::invalid_argument("--filter needs a name");
        } else if (!endOfOptions && a == "--filter-file") {
            options.FilterFile = value("--filter-file");
            if (options.FilterFile.empty())
                throw std::invalid_argument("--filter-file needs a path");
        } else if (!endOfOptions && a == "--pattern") {
            options.Pattern = value("--pattern");
            // Kept as a flag of its own, which both the report and the test against --filter below
            // ask for.
            options.HasPattern = true;
            if (!HasAnyPattern(options.Pattern))
                throw std::invalid_argument("--pattern needs at least one pattern, e.g. '*.jpg'");
        } else if (!endOfOptions && a.size() > 1 && a[0] == '-') {
            throw std::invalid_argument("unknown option " + a);
        } else if (!haveFolder) {
            // The flag, not the text, says that a folder was given: an empty argument also lands
            // here and uses up the one place.
            options.Folder = a;
            haveFolder = true;
        } else {
            throw std::invalid_argument("more than one folder given");
        }
    }
    // Help and version need no folder and skip the tests of combinations. Faults found in the loop
    // still win: "--help --threads 0" throws.
    if (options.Help || options.Version)
        return options;
    // With --scan the folder may be left out; if given, it is a path inside the scan.
    if (!haveFolder && options.Scan.empty())
        throw std::invalid_argument("no folder given");
    if (!options.Scan.empty() && !options.Export.empty())
        throw std::invalid_argument("--scan and --export exclude each other");
    if (!options.Scan.empty() && options.OneFileSystem)
        throw std::invalid_argument("--one-file-system is for a walk of the disk, not a saved scan");
    // Only an export moves the report away from standard output, and only there does the report
    // look at Quiet.
    if (options.Quiet && options.Export.empty())
        throw std::invalid_argument("--quiet goes with --export");
    if (!options.FilterName.empty() && options.HasPattern)
        throw std::invalid_argument("--filter and --pattern exclude each other");
    // One table is printed in place of the bars, so two kinds cannot be asked for at once.
    if (options.Largest && options.Types)
        throw std::invalid_argument("--largest and --types exclude each other");
    // These tables are filled by the scanner of a plain walk, which neither a saved scan nor an
    // export goes through. A comparison belongs to the lines per subfolder, which the tables
    // replace. The message can name the option by Largest alone, because the test before has ruled
    // out both being set.
    if ((options.Largest || options.Types) && (!options.Scan.empty() || !options.Export.empty() || options.Compare))
        throw std::invalid_argument(std::string(options.Largest ? "--largest" : "--types") +
                                    " goes with a folder on disk, without --scan, --export or --compare");
    if (options.Duplicates && (options.Largest || options.Types))
        throw std::invalid_argument("--duplicates excludes --largest and --types");
    if (options.Duplicates && !options.Scan.empty())
        throw std::invalid_argument("--duplicates reads the files' contents, which a saved scan does not hold");
    // The candidates come from a sink on the same plain walk; an export does its own walk without
    // that sink and would leave the search with nothing to compare.
    if (options.Duplicates && (!options.Export.empty() || options.Compare))
        throw std::invalid_argument("--duplicates goes with a folder on disk, without --export or --compare");
    if (options.MaxMemory && options.Scan.empty())
        throw std::invalid_argument("--max-memory goes with --scan");
    // The file is opened only to look up a name, so without --filter it would be ignored and all
    // files or the pattern counted.
    if (!options.FilterFile.empty() && options.FilterName.empty())
        throw std::invalid_argument("--filter-file needs --filter NAME");
    return options;
}
