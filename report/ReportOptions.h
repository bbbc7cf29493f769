#pragma once
#include <cstddef>
#include <string>
#include <vector>

extern const char *const kReportUsage;

struct TReportOptions {
    std::string Folder;
    std::string FilterName; // --filter NAME
    std::string FilterFile; // --filter-file PATH; empty for the window's file
    std::string Pattern;    // --pattern FILTER_STRING
    bool HasPattern = false;
    bool Tsv = false;       // --tsv: one escaped "bytes TAB path" line per bar
    bool Null = false;      // --null: the same records, raw, each ended by NUL
    bool OneFileSystem = false; // -x, --one-file-system
    unsigned Threads = 0;   // --threads N; 0 for the engine's own choice
    unsigned StallTimeout = 10; // --stall-timeout SECONDS; 0 waits for ever
    bool DiskUsage = false; // --disk-usage: allocated space, hard links once
    bool NoHistory = false; // --no-history: this count is not kept
    bool Compare = false;   // --compare [DATE]: a column with the change
    std::string CompareDate; // DATE, checked; empty for the last count
    std::string Scan;       // --scan FILE: a saved scan instead of the disk; Folder is then in it
    std::string Export;     // --export FILE ("-" for standard output)
    bool Quiet = false;     // --quiet: with --export, no report
    std::size_t Largest = 0; // --largest N: the N largest files instead of the bars
    bool Types = false;      // --types: the file types instead of the bars
    bool Duplicates = false; // --duplicates: the groups of equal files instead of the bars
    std::size_t MaxMemory = 0; // --max-memory SIZE for loading a scan; 0 for the default
    bool Help = false;
    bool Version = false;
};

// Throws std::invalid_argument with a message that names the option at fault.
TReportOptions ParseReportOptions(const std::vector<std::string> &arguments);
