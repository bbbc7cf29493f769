#include "MountPoints.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

namespace {

TEST(MountPoints, ParsesEscapesAndFindsTheHoldingMount)
{
    const std::vector<TMountPoint> mounts = ParseMountPoints(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:40 / /mnt/my\\040disk rw - tmpfs none rw\n"
        "31 22 8:1 /srv/data /mnt/my\\040disk/bound rw - ext4 /dev/sda1 rw\n"
        "garbage\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[1].Path, "/mnt/my disk");
    EXPECT_EQ(mounts[1].Device, makedev(0, 40));
    EXPECT_EQ(MountPointHolding(mounts, "/mnt/my disk/a/b"), "/mnt/my disk");
    EXPECT_EQ(MountPointHolding(mounts, "/mnt/my disk/bound/x"), "/mnt/my disk/bound");
    EXPECT_EQ(MountPointHolding(mounts, "/mnt/my diskette"), "/");
    EXPECT_TRUE(IsListedMountPoint(mounts, "/mnt/my disk/bound"));
    EXPECT_FALSE(IsListedMountPoint(mounts, "/mnt/my disk/a"));
}

} // namespace
