#pragma once
#include <string>

// What is done with a count history found damaged. Other windows and
// reports may hold the same database open at that moment, with its log
// (-wal) and shared memory (-shm) mapped: so no file of it is renamed or
// removed, which would leave them writing to a file no one reads, or
// sharing one -shm between two databases. The damaged content is copied
// aside, and the database emptied where it is, under SQLite's own locks.

// Copies the database, and its log when there is one, to a name beside it
// that is not taken: file + ".corrupt", ".corrupt-2", …, and the log to
// that name + "-wal". Gives the copy's name; empty, with errno set, when a
// copy could not be made whole (nothing is left half made).
std::string CopyDamagedAside(const std::string &file);

// Empties the database in place, as SQLite allows even for a file that is
// not a database at all. Gives SQLite's result code; message says why on a
// failure (another program that holds it busy past busyTimeoutMs).
int EmptyDamagedDatabase(const std::string &file, int busyTimeoutMs, std::string &message);
