#pragma once
#include "ActRefusal.h"
#include "FolderIdentity.h"

#include <string>

// Deletes one file captured with CaptureFileIdentity, for good: checked
// again just before (ChangedSince, WhyNotActOn), and removed by its name in
// the folder it was found in only while that name still leads to it.
// Empty when done; otherwise why nothing was done.
std::string RemoveFile(const TFolderIdentity &file, const TActPlaces &places);
