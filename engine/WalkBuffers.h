#pragma once
#include <memory>
#include <string>
#include <vector>

struct TWalkNode;

// Scratch space of one worker, reused for every folder it lists so that the
// walk allocates only when a folder holds more than any before it.
struct TWalkBuffers {
    static constexpr std::size_t ReadSize = 64 * 1024;

    TWalkBuffers() : Read(new char[ReadSize]) {}
    std::unique_ptr<char[]> Read;
    std::string FolderNames; // NUL-separated
    std::string FileNames;   // NUL-separated, matching files only
    std::vector<TWalkNode *> Children;
};
