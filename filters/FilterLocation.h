#pragma once
#include "FilterFile.h"

#include <string>

// Where the filter file lives. The window and dirspan-report find it by the
// same rule:
// - beside the executable, when the user can write that folder and the
//   program is not an installed one (a build folder, or a copy of the
//   program in a folder of the user's own);
// - otherwise in the user's configuration folder,
//   $XDG_CONFIG_HOME/dirspan/ or ~/.config/dirspan/, made on the first save.
// An installed program carries a default list in its data folder
// (share/dirspan/ beside bin/), read while the user has no file yet.
namespace FilterSet {

// What the choice depends on, gathered from the system by
// FindFilterPlace(); tests fill it in by hand.
struct TFilterPlaceFacts {
    std::string ExecutableFolder;
    bool ExecutableFolderWritable = false;
    std::string XdgConfigHome;  // $XDG_CONFIG_HOME, possibly empty
    std::string Home;           // $HOME, or the home folder of the user's account
    std::string DataFolder;     // the installed data folder; empty when not installed
};

struct TFilterPlace {
    std::string File;          // read at start, written at close
    std::string Defaults;      // read instead while File does not exist; empty: start empty
    bool MakeFolder = false;   // File's folder may be missing and is made on saving
};

TFilterPlace ChooseFilterPlace(const TFilterPlaceFacts &facts);

// The facts of this process and the place they give.
TFilterPlaceFacts GatherFilterPlaceFacts();
TFilterPlace FindFilterPlace();

// The place of a filter file given on purpose (a test's folder,
// dirspan-report's --filter-file): that file alone, no defaults.
TFilterPlace FixedFilterPlace(const std::string &file);

// The user's file, or the default list while the user has none.
TLoadedFilters LoadFilterPlace(const TFilterPlace &place);

// Makes the folder of place.File (and its parents) when the place asks for
// it, readable by the user alone; throws FilterFileError when it cannot.
void PrepareFilterFolder(const TFilterPlace &place);

} // namespace FilterSet
