#pragma once

#include <QByteArray>
#include <QtGlobal>

// Widget tests need no display: unless the caller chose a platform, they run
// on Qt's offscreen one. ctest's listing of a test program's cases
// (--gtest_list_tests, before the tests' own environment applies) and a
// test program started by hand then work without a display too.
inline void UseOffscreenPlatformByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
}
