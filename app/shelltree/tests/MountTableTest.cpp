/*
 * Checks the way from the text of the system's mount table to the list of disks the tree shows.
 * ParseMountInfo turns lines into records, IsUserDataMount and IsNetworkMount sort them by kind,
 * and SelectDisks picks the mounts to show, asking a TMountFacts for what the table does not tell.
 * The tests pass made-up tables and facts, so they give the same result on any machine; the last
 * one reads the real table through ReadDiskVolumes.
 */
#include "MountTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Keeps the order of the volumes, so comparing the result also checks which disk comes first.
std::vector<std::string> MountPoints(const std::vector<TMountedVolume> &volumes)
{
    std::vector<std::string> points;
    for (const auto &volume : volumes)
        points.push_back(volume.mountPoint);
    return points;
}

// Every mount point is a folder but "/etc/hosts"; 8:16 and 8:17 are on a
// USB stick; /dev/sdb1 is labelled "MY STICK".
TMountFacts FakeFacts()
{
    // The three answers are, in order: whether a path is a folder, whether a device number belongs
    // to removable media, and the label of a device. They work from their arguments alone and
    // touch no disk.
    return {[](const std::string &path) { return path != "/etc/hosts"; },
            [](unsigned major, unsigned minor) { return major == 8 && (minor == 16 || minor == 17); },
            [](const std::string &device) { return device == "/dev/sdb1" ? std::string("MY STICK") : std::string(); }};
}

} // namespace

TEST(MountTable, ParsesMountInfoLines)
{
    // Three of the seven lines survive. The blank line, the garbage, the device number "x:1" and
    // the line without the " - " separator are dropped without stopping the parse. The good lines
    // carry one, two and no optional fields before the separator, so the fields after it cannot be
    // found by a fixed position.
    const auto table = ParseMountInfo(
        "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard\n"
        "\n"
        "garbage line\n"
        "40 27 8:17 /photos /mnt/my\\040photos\\011tab rw master:2 shared:3 - vfat /dev/sdb1 rw\n"
        "41 27 0:50 / /net/share rw - cifs //nas/My\\040Share rw\n"
        "42 27 x:1 / /bad rw - ext4 /dev/sda1 rw\n"
        "43 27 8:1 / /no-separator rw ext4 /dev/sda1 rw\n");
    // Stops here on a wrong count, as the checks below index the table up to 2.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].major, 254u);
    EXPECT_EQ(table[0].minor, 0u);
    EXPECT_EQ(table[0].root, "/");
    EXPECT_EQ(table[0].mountPoint, "/");
    EXPECT_EQ(table[0].options, "rw,relatime");
    EXPECT_EQ(table[0].fsType, "ext4");
    EXPECT_EQ(table[0].source, "/dev/vda");
    EXPECT_EQ(table[1].root, "/photos");
    // Spaces and tabs are written in the table as octal escapes: \040 is a space and \011 a tab.
    EXPECT_EQ(table[1].mountPoint, "/mnt/my photos\ttab");
    EXPECT_EQ(table[1].source, "/dev/sdb1");
    // The source is unescaped as well, not just the mount point.
    EXPECT_EQ(table[2].source, "//nas/My Share");
}

TEST(MountTable, TellsUserDataFromOtherMounts)
{
    struct Case {
        const char *line;
        bool userData;
        bool network;
    };
    // The type alone does not decide. A tmpfs counts when it is writable and mounted at a place
    // such as /mnt/scratch, but not read-only there, nor at /run, /dev/shm or /tmp. A zero major
    // number does not rule a mount out either, as the zfs and network lines show, and fuse.sshfs
    // counts where fuse.portal does not.
    const Case cases[] = {
        {"1 0 8:2 / /home rw - ext4 /dev/sda2 rw", true, false},
        {"1 0 253:1 / /data rw - xfs /dev/mapper/vg-data rw", true, false},
        {"1 0 8:33 / /media/disk rw - fuseblk /dev/sdc1 rw", true, false},
        {"1 0 0:40 / /net/export rw - nfs4 server:/export rw", true, true},
        {"1 0 0:41 / /mnt/share rw - cifs //nas/share rw", true, true},
        {"1 0 0:42 / /mnt/remote rw - fuse.sshfs me@host:/ rw", true, true},
        {"1 0 0:43 / /home rw - zfs rpool/home rw", true, false},
        {"1 0 0:44 / /mnt/scratch rw,relatime - tmpfs tmpfs rw", true, false},
        {"1 0 0:45 / /mnt/scratch ro,relatime - tmpfs tmpfs ro", false, false},
        {"1 0 0:46 / /run rw - tmpfs tmpfs rw", false, false},
        {"1 0 0:47 / /run/user/1000 rw - tmpfs tmpfs rw", false, false},
        {"1 0 0:48 / /dev/shm rw - tmpfs tmpfs rw", false, false},
        {"1 0 0:49 / /tmp rw - tmpfs tmpfs rw", false, false},
        {"1 0 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro", false, false},
        {"1 0 0:20 / /proc rw - proc proc rw", false, false},
        {"1 0 0:21 / /sys rw - sysfs sysfs rw", false, false},
        {"1 0 0:6 / /dev rw - devtmpfs udev rw", false, false},
        {"1 0 0:26 / /dev/pts rw - devpts devpts rw", false, false},
        {"1 0 0:29 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", false, false},
        {"1 0 0:30 / / rw - overlay overlay rw", false, false},
        {"1 0 0:31 / /run/user/1000/doc rw - fuse.portal portal rw", false, false},
    };
    for (const auto &c : cases) {
        const auto table = ParseMountInfo(c.line);
        // One line must give one record; without it table[0] below would read past the end.
        ASSERT_EQ(table.size(), 1u) << c.line;
        EXPECT_EQ(IsUserDataMount(table[0]), c.userData) << c.line;
        EXPECT_EQ(IsNetworkMount(table[0]), c.network) << c.line;
    }
}

// File systems are told apart by device number, not by source. Of the three mounts of 8:2 at
// /srv/share, /data and /data2, the first shows just a folder of the disk, so /data, the first
// whole one, is taken. The two nfs4 shares have the same source but the numbers 0:50 and 0:51, so
// both are listed.
TEST(MountTable, SelectsRootFirstThenEachFileSystemOnce)
{
    struct Case {
        const char *what;
        const char *table;
        std::vector<std::string> disks;
    };
    // The root is listed whatever its type: an overlay, which IsUserDataMount turns down, still
    // gives "/", and so does a table with no line for it.
    const Case cases[] = {
        {"kernel, memory and package mounts are left out",
         "20 1 254:0 / / rw - ext4 /dev/vda rw\n"
         "21 20 0:20 / /proc rw - proc proc rw\n"
         "22 20 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
         "23 20 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
         "24 20 7:4 / /snap/firefox/5 ro - squashfs /dev/loop4 ro\n"
         "25 20 0:44 / /mnt/scratch rw - tmpfs tmpfs rw\n",
         {"/", "/mnt/scratch"}},
        {"a bind mount of a folder of the root's disk is the root's",
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "21 20 8:1 /srv/www /var/www rw - ext4 /dev/sda1 rw\n"
         "22 20 8:2 / /home rw - ext4 /dev/sda2 rw\n",
         {"/", "/home"}},
        {"a disk mounted whole and bound elsewhere shows where it is whole",
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "21 20 8:2 /share /srv/share rw - ext4 /dev/sda2 rw\n"
         "22 20 8:2 / /data rw - ext4 /dev/sda2 rw\n"
         "23 20 8:2 / /data2 rw - ext4 /dev/sda2 rw\n",
         {"/", "/data"}},
        {"only bind mounts of a disk (a container's view): the first",
         "20 1 0:30 / / rw - overlay overlay rw\n"
         "21 20 8:2 /host/work /work rw - ext4 /dev/sda2 rw\n"
         "22 20 8:2 /host/cache /cache rw - ext4 /dev/sda2 rw\n",
         {"/", "/work"}},
        {"the same file system mounted twice at one place",
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "21 20 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
         "22 21 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n",
         {"/", "/media/usb"}},
        {"a mount hidden by a later one at the same place",
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "21 20 8:2 / /mnt rw - ext4 /dev/sda2 rw\n"
         "22 20 8:3 / /mnt rw - ext4 /dev/sda3 rw\n",
         {"/", "/mnt"}},
        {"network shares each once, however alike",
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "21 20 0:50 / /net/a rw - nfs4 server:/export rw\n"
         "22 20 0:51 / /net/b rw - nfs4 server:/export rw\n",
         {"/", "/net/a", "/net/b"}},
        {"a bind mount of a single file, and a relative mount point",
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "21 20 8:2 /hosts /etc/hosts rw - ext4 /dev/sda2 rw\n"
         "22 20 8:3 / relative rw - ext4 /dev/sda3 rw\n",
         {"/"}},
        {"no root in the table", "21 20 8:2 / /home rw - ext4 /dev/sda2 rw\n", {"/", "/home"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MountPoints(SelectDisks(ParseMountInfo(c.table), FakeFacts())), c.disks) << c.what;
}

TEST(MountTable, DisksCarryLabelRemovableAndNetwork)
{
    // 8:17 is one of the numbers FakeFacts calls removable, and /dev/sdb1 is the device it has a
    // label for, so disks[1] alone gets both.
    const auto disks = SelectDisks(ParseMountInfo("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                   "21 20 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                                                   "22 20 0:50 / /net/a rw - nfs4 server:/export rw\n"),
                                   FakeFacts());
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].device, "/dev/sda1");
    EXPECT_EQ(disks[0].label, "");
    EXPECT_FALSE(disks[0].removable);
    EXPECT_FALSE(disks[0].network);
    EXPECT_EQ(disks[1].label, "MY STICK");
    EXPECT_TRUE(disks[1].removable);
    EXPECT_FALSE(disks[1].network);
    EXPECT_EQ(disks[2].device, "server:/export");
    EXPECT_TRUE(disks[2].network);
}

TEST(MountTable, NetworkMountPointsAreNeverLookedAt)
{
    // A stat on a dead server's share hangs; the choice must not ask.
    std::set<std::string> asked;
    TMountFacts facts = FakeFacts();
    // Records each path asked about and says yes, so no mount is left out for want of being a
    // folder.
    facts.isFolder = [&](const std::string &path) {
        asked.insert(path);
        return true;
    };
    // The returned disks do not matter here, just which paths were asked about on the way.
    SelectDisks(ParseMountInfo("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "21 20 0:50 / /net/a rw - nfs4 server:/export rw\n"
                               "22 20 8:2 / /home rw - ext4 /dev/sda2 rw\n"),
                facts);
    // An exact match: the share is not asked about, and neither is the root, which is taken
    // without a look.
    EXPECT_EQ(asked, (std::set<std::string>{"/home"}));
}

TEST(MountTable, ThisMachineListsTheRootFirst)
{
    // Uses the real mount table, so it can check no more than what holds on any machine, a
    // container included: there is a root and it comes first.
    const auto volumes = ReadDiskVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().mountPoint, "/");
}
