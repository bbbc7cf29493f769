#pragma once
#include "FolderEntry.h"

#include <QCollator>

// The order of folders in the tree: by caption in the user's collation,
// letter case ignored and digit runs compared as numbers ("2" before "10"),
// as file managers sort. Names that still tie (say, two names whose bytes
// are not UTF-8 and show alike) are ordered by their bytes, so the order is
// total and two listings of one folder always agree.
//
// A QCollator may not be shared between threads; each thread keeps its own.
class TFolderOrder {
public:
    TFolderOrder();
    bool operator()(const TFolderEntry &a, const TFolderEntry &b) const;
    // Puts a whole listing in this order. Each caption's collation key is
    // made once and the keys compared, where comparing the captions would
    // collate each of them again at every comparison: a folder of 200,000
    // subfolders sorts in a fraction of the time.
    void Sort(TFolderEntries &entries) const;

private:
    QCollator collator_;
};
