#pragma once
#include <string>
#include <vector>

extern const char *const kReportUsage;

struct TReportOptions {
    std::string Folder;
    std::string FilterName; // --filter NAME
    std::string FilterFile; // --filter-file PATH; empty for the window's file
    std::string Pattern;    // --pattern FILTER_STRING
    bool HasPattern = false;
    bool Tsv = false;
    bool Help = false;
    bool Version = false;
};

// Throws std::invalid_argument with a message for bad options.
TReportOptions ParseReportOptions(const std::vector<std::string> &arguments);
