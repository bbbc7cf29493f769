#pragma once
#include <string>
#include <vector>

// Starts a program with the arguments given, as bytes, without a shell, in a
// session of its own and not as a child of this process: it outlives the
// window, and no child is left for the window to reap. The program is found
// on $PATH when its name has no "/". False when it could not be started (not
// found, not executable, no process to be had).
bool StartDetached(const std::vector<std::string> &command);

// The program's full path: itself when it holds a "/" and can be run, else
// the first runnable file of that name in the folders of $PATH; empty when
// there is none.
std::string FindProgram(const std::string &program);
