#pragma once
#include "TempTree.h"

// A tree of the report's tests: matching and other files, a name that is
// not UTF-8 and one that starts with "-", a hidden folder, an empty one and
// two links, followed by neither the report nor find.
inline void MakeFixture(const TempTree &tree)
{
    tree.File("Photos/a.jpg", 3000);
    tree.File("Photos/trip/b.gif", 1200);
    tree.File("Photos/trip/c.JPG", 999);
    tree.File("Music/x.mp3", 5000);
    tree.File("Music/.hidden/y.jpg", 17);
    tree.Folder("Empty");
    tree.File("odd \xFF name/z.gif", 321);
    tree.File("-dash/w.jpg", 5);
    tree.File("loose.jpg", 40);
    tree.File("loose.txt", 60);
    tree.Link("Photos", "link-to-photos");
    tree.Link("../Music", "Photos/back-to-music");
}
