/*
 * Checks the questions asked of a parsed mount table: which mount holds a path, whether a path is
 * itself a mount point, and which mount points lie below a folder. Paths are compared name by
 * name, so a shared beginning of a name does not count.
 */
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
    // The device is the line's "0:40" packed into one number, as makedev does it.
    EXPECT_EQ(mounts[1].Device, makedev(0, 40));
    EXPECT_EQ(MountPointHolding(mounts, "/mnt/my disk/a/b"), "/mnt/my disk");
    EXPECT_EQ(MountPointHolding(mounts, "/mnt/my disk/bound/x"), "/mnt/my disk/bound");
    // "my diskette" begins with "my disk" but is another name, so only the root holds it.
    EXPECT_EQ(MountPointHolding(mounts, "/mnt/my diskette"), "/");
    EXPECT_TRUE(IsListedMountPoint(mounts, "/mnt/my disk/bound"));
    EXPECT_FALSE(IsListedMountPoint(mounts, "/mnt/my disk/a"));
}

TEST(MountPoints, FindsTheMountPointsBelowAFolderNameByName)
{
    const std::vector<TMountPoint> mounts = ParseMountPoints(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "30 22 0:40 / /a/b/c rw - tmpfs none rw\n"
        "31 22 0:41 / /a/bc rw - tmpfs none rw\n"
        "32 22 8:1 /srv /a/b/my\\040disk/deep rw - ext4 /dev/sda1 rw\n"
        "33 22 0:42 / /a/b/c rw - tmpfs none rw\n"
        "34 22 0:43 / /a/b rw - tmpfs none rw\n");
    struct TCase {
        const char *Folder;
        std::vector<std::string> Below;
    };
    // Results follow the table's order, not the alphabet: /a/b comes last because its line does.
    const TCase cases[] = {
        {"/a/b", {"/a/b/c", "/a/b/my disk/deep"}}, // not itself, nor /a/bc; /a/b/c once
        {"/a", {"/a/b/c", "/a/bc", "/a/b/my disk/deep", "/a/b"}},
        {"/a/b/c", {}},
        {"/a/b/my disk", {"/a/b/my disk/deep"}},
        {"/a/b/my", {}},
        {"/", {"/a/b/c", "/a/bc", "/a/b/my disk/deep", "/a/b"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(MountPointsBelow(mounts, c.Folder), c.Below) << c.Folder;
}

} // namespace
