#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One cell of a CSV record. A cell is text unless made with CsvNumber:
// names, paths and filters come from whoever named the files, and a
// spreadsheet takes a cell that starts with "=", "+", "-", "@", tab or
// carriage return for a formula ("=HYPERLINK(...)" runs when clicked). Such
// a text cell is written with a single quote in front, as OWASP advises, so
// that it is shown as the text it is. A number the program wrote itself (a
// negative change among them) is written as it is and stays a number.
struct TCsvCell {
    TCsvCell(std::string text) : Text(std::move(text)) {}
    TCsvCell(const char *text) : Text(text) {}
    std::string Text;
    bool Number = false;
};
TCsvCell CsvNumber(std::int64_t value);
TCsvCell CsvNumber(std::string digits); // already written, e.g. "96.5"

// Comma-separated values as RFC 4180 writes them: a field that holds a
// comma, a double quote, CR or LF is put in double quotes, a quote inside
// doubled; records end in CR LF.
std::string CsvRecord(const std::vector<TCsvCell> &cells);

// A name or path as UTF-8 text that gives its bytes back: valid UTF-8 is
// kept, a backslash, tab, newline and carriage return become \\, \t, \n and
// \r as in the report's --tsv records, and every byte that is not part of
// valid UTF-8 becomes a three-digit octal escape such as \377.
std::string EscapedUtf8(std::string_view bytes);
