#pragma once
#include <string>
#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 writes them: a field that holds a
// comma, a double quote, CR or LF is put in double quotes, a quote inside
// doubled; records end in CR LF.
std::string CsvField(std::string_view text);
std::string CsvRecord(const std::vector<std::string> &fields);

// A name or path as UTF-8 text that gives its bytes back: valid UTF-8 is
// kept, a backslash, tab, newline and carriage return become \\, \t, \n and
// \r as in the report's --tsv records, and every byte that is not part of
// valid UTF-8 becomes a three-digit octal escape such as \377.
std::string EscapedUtf8(std::string_view bytes);
