#pragma once
#include <string>

// Where the count history lives: $XDG_STATE_HOME/dirspan, or
// ~/.local/state/dirspan when that is unset or not absolute. Empty when no
// home can be found.
std::string HistoryFolder();
std::string HistoryFile(); // HistoryFolder() + "/history.sqlite"

// Makes the folder and its missing parents, each new one private (0700).
// Gives false, with errno set, when it cannot.
bool MakeHistoryFolder(const std::string &folder);
