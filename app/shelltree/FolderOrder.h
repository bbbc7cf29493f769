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

private:
    QCollator collator_;
};
