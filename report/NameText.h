#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// How the report writes names and paths, which are bytes and may hold
// anything but "/" and NUL.

// A path for one --tsv record: backslash, tab, newline and carriage return
// become \\, \t, \n and \r, so that a record is always one line with one
// tab; every other byte is written as it is.
std::string TsvPath(std::string_view path);

// A name as it may be shown on a terminal: as for TsvPath, and every other
// control character (C0, DEL, C1) and every byte that is not part of valid
// UTF-8 becomes a three-digit octal escape such as \033, so that no name can
// send the terminal a command. The invisible characters that change how a
// name reads (Utf8::IsInvisibleFormat: bidi controls, zero-width and
// joining characters, fillers, tags...) are escaped the same way, byte by
// byte, so that U+202E shows as \342\200\256 and no name can pass for
// another. Other valid UTF-8 text is kept as it is. Every form of the
// report writes names this way when they go to a terminal, --tsv and
// --null too; a record stays one line with one tab per field.
std::string TerminalText(std::string_view name);

// The width a terminal gives a text: one column per UTF-8 character.
std::size_t Columns(std::string_view text);
