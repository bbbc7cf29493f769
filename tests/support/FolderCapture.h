#pragma once
// A folder's identity taken for a test, as the window takes it when the
// user chooses the folder; a folder that cannot be taken fails the test.
#include "FolderIdentity.h"

#include <gtest/gtest.h>

#include <string>

inline TFolderIdentity Capture(const std::string &path)
{
    TFolderIdentity identity;
    std::string why;
    EXPECT_TRUE(CaptureFolderIdentity(path, identity, why)) << path << ": " << why;
    return identity;
}
