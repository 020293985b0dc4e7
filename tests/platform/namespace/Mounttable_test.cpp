/*
 * Tests ParseMountTable, which reads mountinfo-format text and returns the volumes a user sees,
 * with "/" first. It also tests VolumeOfPath, which picks the mount that holds a path.
 */
#include "platform/namespace/Mounttable.h"

#include <gtest/gtest.h>

namespace {

struct MountCase {
    const char* name;
    const char* line; // one mountinfo line
    const char* volume; // the volume it adds besides "/", or "" for none
};

class MountTable : public ::testing::TestWithParam<MountCase> {};

TEST_P(MountTable, KeepsTheVolumesAUserSees)
{
    // A root line always comes first, so each case adds at most one volume after "/".
    const QByteArray table = QByteArray("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n") + GetParam().line;
    QStringList expected{QStringLiteral("/")};
    // An empty volume string means that only "/" is expected.
    if (*GetParam().volume)
        expected << QString::fromUtf8(GetParam().volume);
    EXPECT_EQ(ParseMountTable(table), expected);
}

// Kept: a vfat stick under /media, an ext4 disk with the octal escape \040 turned into a space,
// tmpfs under /mnt, and a second disk on /home. Dropped: a single-file bind mount, proc, tmpfs
// under /run/user and on /tmp, and a line cut short after its fourth field.
INSTANTIATE_TEST_SUITE_P(
    Volumes, MountTable,
    ::testing::Values(
        MountCase{"UsbStick", "40 22 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw", "/media/u/STICK"},
        MountCase{"EscapedSpace", "40 22 8:17 / /run/media/u/My\\040Disk rw - ext4 /dev/sdb1 rw", "/run/media/u/My Disk"},
        MountCase{"TmpfsUnderMnt", "41 22 0:50 / /mnt/scratch rw - tmpfs tmpfs rw", "/mnt/scratch"},
        MountCase{"SecondDisk", "42 22 8:2 / /home rw shared:2 - ext4 /dev/sda2 rw", "/home"},
        MountCase{"BindMountOfAFile", "43 22 8:1 /docker/hosts /etc/hosts rw - ext4 /dev/sda1 rw", ""},
        MountCase{"SystemFileSystem", "44 22 0:5 / /proc rw - proc proc rw", ""},
        MountCase{"RunTmpfs", "45 22 0:6 / /run/user/1000 rw - tmpfs tmpfs rw", ""},
        MountCase{"TmpfsOnTmp", "46 22 0:7 / /tmp rw - tmpfs tmpfs rw", ""},
        MountCase{"Truncated", "47 22 8:3 /", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MountTableList, RootComesFirstAndEachMountOnce)
{
    // Root is listed second in the input yet comes first in the result, and /media/a, mounted from
    // two devices, appears once.
    const QByteArray table = "40 30 8:17 / /media/a rw - vfat /dev/sdb1 rw\n"
                             "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "41 30 8:18 / /media/a rw - vfat /dev/sdc1 rw\n";
    EXPECT_EQ(ParseMountTable(table), (QStringList{"/", "/media/a"}));
    // An empty table still yields the root volume.
    EXPECT_EQ(ParseMountTable(""), QStringList{"/"});
}

TEST(MountTableList, ThePathsVolumeIsTheLongestMountHoldingIt)
{
    const QStringList volumes{"/", "/media/a", "/media/ab"};
    // The longest matching mount wins: /media/ab beats both /media/a and /.
    EXPECT_EQ(VolumeOfPath("/media/ab/x", volumes), QStringLiteral("/media/ab"));
    EXPECT_EQ(VolumeOfPath("/media/a", volumes), QStringLiteral("/media/a"));
    // The match is by whole path component, so /media/abc does not lie under /media/ab and falls
    // back to "/".
    EXPECT_EQ(VolumeOfPath("/media/abc", volumes), QStringLiteral("/"));
    // A relative path has no volume and gives a null string.
    EXPECT_EQ(VolumeOfPath("relative", volumes), QString());
}

} // namespace
