/*
 * Checks the reading of mount tables in the format of Linux's /proc/self/mountinfo. ParseMountInfo
 * turns text into one entry for each line it can use and drops the others, while ReadMountInfo
 * does the same for a file and returns an empty optional when the file is missing. The cases go
 * from single lines, through a table of several lines, to files on disk and the running system's
 * own table.
 */
#include "MountInfo.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempTree.h"

namespace {

TEST(MountInfo, ParsesLinesAndDecodesEscapedNames)
{
    struct TCase {
        const char *Line;
        bool Kept;
        const char *MountPoint;
        const char *Root;
        const char *FsType;
        const char *Source;
    };
    // The doubled backslash is C++ spelling: the parser sees \040, three octal digits for byte 32,
    // a space. Likewise \011 is 9 (tab), \012 is 10 (newline) and \134 is 64 + 24 + 4 = 92, the
    // backslash itself. In \09x the 9 is no octal digit, and \04 has one digit too few, so both
    // stay as written.
    const TCase cases[] = {
        {"22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw", true, "/", "/", "ext4", "/dev/sda1"},
        {"30 22 0:40 / /mnt/my\\040disk rw - tmpfs none rw", true, "/mnt/my disk", "/", "tmpfs", "none"},
        {"31 22 0:41 / /mnt/a\\011tab rw - tmpfs none rw", true, "/mnt/a\ttab", "/", "tmpfs", "none"},
        {"32 22 0:42 / /mnt/two\\012lines rw - tmpfs none rw", true, "/mnt/two\nlines", "/", "tmpfs", "none"},
        {"33 22 0:43 / /mnt/back\\134slash rw - tmpfs none rw", true, "/mnt/back\\slash", "/", "tmpfs", "none"},
        // A backslash that does not start an escape is a byte like any other.
        {"34 22 0:44 / /mnt/odd\\09x\\04 rw - tmpfs none rw", true, "/mnt/odd\\09x\\04", "/", "tmpfs", "none"},
        {"35 22 8:2 /srv/my\\040data /data rw master:2 shared:3 propagate_from:4 - xfs /dev/my\\040disk rw", true,
         "/data", "/srv/my data", "xfs", "/dev/my disk"},
        {"36 22 0:50 / /net/share rw - cifs //nas/My\\040Share rw,vers=3", true, "/net/share", "/", "cifs",
         "//nas/My Share"},
        // The optional fields end at a lone "-", not at a field that holds one.
        {"37 22 0:51 / /mnt/x rw shared:1 -x - tmpfs none rw", true, "/mnt/x", "/", "tmpfs", "none"},
        {"38 22 8:1 / /no-separator rw ext4 /dev/sda1 rw", false, "", "", "", ""},
        {"39 22 8:1 / /no-source rw - ext4", false, "", "", "", ""},
        {"40 22 x:1 / /bad-device rw - ext4 /dev/sda1 rw", false, "", "", "", ""},
        {"41 22 81 / /bad-device rw - ext4 /dev/sda1 rw", false, "", "", "", ""},
        {"garbage", false, "", "", "", ""},
        {"", false, "", "", "", ""},
    };
    for (const TCase &c : cases) {
        const std::vector<TMountInfo> table = ParseMountInfo(c.Line);
        // Each text is a single line, so the size says whether it was kept. The assertion also
        // stops the test before table[0] is read from an empty table.
        ASSERT_EQ(table.size(), c.Kept ? 1u : 0u) << c.Line;
        if (!c.Kept)
            continue;
        EXPECT_EQ(table[0].mountPoint, c.MountPoint) << c.Line;
        EXPECT_EQ(table[0].root, c.Root) << c.Line;
        EXPECT_EQ(table[0].fsType, c.FsType) << c.Line;
        EXPECT_EQ(table[0].source, c.Source) << c.Line;
    }
}

TEST(MountInfo, GivesIdsDeviceAndOptionsOfEachLineInOrder)
{
    // The blank and the garbage line vanish without a gap, so the fourth line becomes entry 1. It
    // has no newline at its end and must still be read.
    const std::vector<TMountInfo> table = ParseMountInfo("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                                         "\n"
                                                         "garbage\n"
                                                         "30 22 259:65537 / /mnt rw,noexec - tmpfs none rw");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].mountId, 22u);
    EXPECT_EQ(table[0].parentId, 1u);
    EXPECT_EQ(table[0].major, 8u);
    EXPECT_EQ(table[0].minor, 1u);
    // These are the mount's own options from before the separator, not the "rw" that follows the
    // source.
    EXPECT_EQ(table[0].options, "rw,relatime");
    EXPECT_EQ(table[1].mountId, 30u);
    EXPECT_EQ(table[1].parentId, 22u);
    EXPECT_EQ(table[1].major, 259u);
    // 65537 is 65536 + 1, so a minor number cut to 16 bits would show up here as 1.
    EXPECT_EQ(table[1].minor, 65537u);
    EXPECT_EQ(table[1].options, "rw,noexec");
}

TEST(MountInfo, ReadsAFileAndTellsWhenThereIsNone)
{
    TempTree tree;
    const std::string file = tree.Path("mountinfo");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(file) << "30 22 0:40 / /mnt/my\\040disk rw - tmpfs none rw\n";
    const auto table = ReadMountInfo(file);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ((*table)[0].mountPoint, "/mnt/my disk");
    // No file gives no value, rather than an empty table that would read as "nothing is mounted".
    EXPECT_FALSE(ReadMountInfo(tree.Path("no-such-table")).has_value());
    // The running system's own table always lists the root.
    const auto own = ReadMountInfo();
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->empty());
}

} // namespace
