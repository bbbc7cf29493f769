/*
 * Turns a flat run of nodes back into nested begin, file and end calls on a counter, then moves
 * the counter's result out.
 */
#include "ScanQuery.h"

#include "ScanCounter.h"

#include <vector>

void CountScanFolder(const TScanTree &tree, std::uint32_t folder, const std::string &path, const std::string &filter,
                     TMeasure measure, TFolderCount &count)
{
    TScanCounter counter(path, filter, measure);
    // The nodes of a subtree follow its folder; each open folder ends where
    // its End says.
    std::vector<std::uint32_t> ends;
    const std::uint32_t end = tree.Node(folder).End;
    for (std::uint32_t i = folder; i < end; ++i) {
        // One node can close several folders: with ends 9 and 9 on the stack, reaching node 9 pops
        // both before that node is counted.
        while (!ends.empty() && i >= ends.back()) {
            counter.EndFolder();
            ends.pop_back();
        }
        if (tree.Folder(i)) {
            counter.BeginFolder(tree.Entry(i));
            ends.push_back(tree.Node(i).End);
        } else {
            counter.File(tree.Entry(i));
        }
    }
    while (!ends.empty()) {
        counter.EndFolder();
        ends.pop_back();
    }
    count = std::move(counter.Count());
}
