#include "MountTable.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> MountPoints(const std::vector<TMountedVolume> &volumes)
{
    std::vector<std::string> points;
    for (const auto &volume : volumes)
        points.push_back(volume.mountPoint);
    return points;
}

} // namespace

TEST(MountTable, ParsesFieldsAndDecodesEscapes)
{
    const auto table = ParseMountTable("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                       "\n"
                                       "short line\n"
                                       "//nas/My\\040Share /mnt/my\\040share\\011tab cifs rw 0 0\n"
                                       "/dev/sdb1 /media/back\\134slash vfat rw 0 0");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].device, "/dev/sda1");
    EXPECT_EQ(table[0].mountPoint, "/");
    EXPECT_EQ(table[0].fsType, "ext4");
    EXPECT_EQ(table[1].device, "//nas/My Share");
    EXPECT_EQ(table[1].mountPoint, "/mnt/my share\ttab");
    EXPECT_EQ(table[1].fsType, "cifs");
    EXPECT_EQ(table[2].mountPoint, "/media/back\\slash");
}

TEST(MountTable, TellsDiskVolumesFromOtherMounts)
{
    struct Case {
        TMountedVolume volume;
        bool disk;
    };
    const Case cases[] = {
        {{"/dev/sda2", "/home", "ext4"}, true},
        {{"/dev/mapper/vg-data", "/data", "xfs"}, true},
        {{"/dev/sdc1", "/media/stick", "vfat"}, true},
        {{"/dev/sdd1", "/media/disk", "fuseblk"}, true},
        {{"server:/export", "/net/export", "nfs4"}, true},
        {{"//nas/share", "/mnt/share", "cifs"}, true},
        {{"rpool/home", "/home", "zfs"}, true},
        {{"/dev/loop3", "/snap/core/1", "squashfs"}, false},
        {{"proc", "/proc", "proc"}, false},
        {{"sysfs", "/sys", "sysfs"}, false},
        {{"tmpfs", "/run", "tmpfs"}, false},
        {{"udev", "/dev", "devtmpfs"}, false},
        {{"devpts", "/dev/pts", "devpts"}, false},
        {{"cgroup2", "/sys/fs/cgroup", "cgroup2"}, false},
        {{"overlay", "/", "overlay"}, false},
        {{"portal", "/run/user/1000/doc", "fuse.portal"}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsDiskVolume(c.volume), c.disk) << c.volume.device << " " << c.volume.fsType;
}

TEST(MountTable, SelectsRootFirstThenDiskFoldersOnce)
{
    const auto table = ParseMountTable("overlay / overlay rw 0 0\n"
                                       "proc /proc proc rw 0 0\n"
                                       "/dev/sda2 /home ext4 rw 0 0\n"
                                       "/dev/sda1 /etc/hosts ext4 rw 0 0\n"
                                       "tmpfs /tmp tmpfs rw 0 0\n"
                                       "/dev/sdb1 /media/usb vfat rw 0 0\n"
                                       "/dev/sdb1 /media/usb vfat rw 0 0\n"
                                       "/dev/sda3 relative ext4 rw 0 0\n");
    const auto volumes =
        SelectDiskVolumes(table, [](const std::string &path) { return path != "/etc/hosts"; });
    EXPECT_EQ(MountPoints(volumes), (std::vector<std::string>{"/", "/home", "/media/usb"}));
    EXPECT_EQ(volumes[0].fsType, "overlay");
}

TEST(MountTable, RootIsListedEvenWhenTheTableLacksIt)
{
    const auto volumes = SelectDiskVolumes({}, [](const std::string &) { return true; });
    EXPECT_EQ(MountPoints(volumes), std::vector<std::string>{"/"});
}

TEST(MountTable, ThisMachineListsTheRootFirst)
{
    const auto volumes = ReadDiskVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().mountPoint, "/");
}
