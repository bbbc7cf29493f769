#include "OffscreenByDefault.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The window keeps its count history and view settings under
    // $XDG_STATE_HOME; the tests' go to a folder of their own.
    std::string state = (std::filesystem::temp_directory_path() / "dirspan-test-state-XXXXXX").string();
    const bool madeState = ::mkdtemp(state.data()) != nullptr;
    if (madeState)
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    int result = 0;
    {
        UseOffscreenPlatformByDefault();
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (madeState) {
        std::error_code ignored;
        std::filesystem::remove_all(state, ignored);
    }
    return result;
}
