/*
 * Mounts a real tmpfs on a temporary folder and expects the watch to signal the mount and then the
 * unmount; where mounting is not allowed, the test is skipped.
 */
#include "MountTableWatch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/mount.h>

TEST(MountTableWatch, TellsOfAMountAndItsUnmount)
{
    TMountTableWatch watch;
    ASSERT_TRUE(watch.IsWatching());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = folder.path().toLocal8Bit();
    QSignalSpy changes(&watch, &TMountTableWatch::changed);
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a mount namespace that allows it)";
    const bool toldOfMount = QTest::qWaitFor([&] { return changes.count() > 0; }, 20000);
    // Taken before the unmount, so signals from the mount cannot pass for the unmount's.
    const int afterMount = changes.count();
    ::umount(path.constData());
    // Asserted after the unmount, since a failed assertion returns at once and would leave the
    // tmpfs mounted.
    ASSERT_TRUE(toldOfMount);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() > afterMount; }, 20000));
}
