#include "OffscreenByDefault.h"
#include "TDirspanApplication.h"

#include <gtest/gtest.h>

// Like the shared Qt test main, but with the program's own application class,
// whose exception routing these tests exercise.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    UseOffscreenPlatformByDefault();
    TDirspanApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
