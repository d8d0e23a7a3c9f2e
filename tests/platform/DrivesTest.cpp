/*
 * Checks how mount table text becomes a list of drives and how a path is assigned to one of them.
 * ParseMounts turns the text into entries, DriveLines sorts these by kind with the help of a
 * DriveProbe, and DriveOfPath picks a mount point for a path. Most tests use a fixed table and a
 * fake probe, so they do not depend on the machine; the others read the live table, one of them
 * with a mounted share that is made to stall.
 */
#include "platform/Platform.h"

#include "support/StallMount.h"
#include "support/TempFiles.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace kalmora;
using namespace kalmora::test;

namespace {

// A desktop machine's mount table, trimmed, with the kernel's octal escapes.
const char* kMounts = R"(sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0
proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0
udev /dev devtmpfs rw,nosuid,relatime,size=8126428k 0 0
tmpfs /run tmpfs rw,nosuid,nodev,noexec,relatime,size=1630744k,mode=755 0 0
/dev/nvme0n1p2 / ext4 rw,relatime,errors=remount-ro 0 0
tmpfs /dev/shm tmpfs rw,nosuid,nodev 0 0
cgroup2 /sys/fs/cgroup cgroup2 rw,nosuid,nodev,noexec,relatime 0 0
/dev/nvme0n1p1 /boot/efi vfat rw,relatime,fmask=0077 0 0
/dev/loop3 /snap/core22/1033 squashfs ro,nodev,relatime 0 0
tmpfs /tmp tmpfs rw,nosuid,nodev 0 0
server:/export /mnt/nas nfs4 rw,relatime,vers=4.2 0 0
//host/share /mnt/win\040share cifs rw,relatime 0 0
me@host:/ /mnt/ssh fuse.sshfs rw,nosuid,nodev 0 0
tmpfs /run/user/1000 tmpfs rw,nosuid,nodev,relatime,mode=700 0 0
/dev/sdb1 /media/me/USB\040STICK vfat rw,nosuid,nodev 0 0
/dev/sr0 /media/me/CDROM iso9660 ro,nosuid,nodev 0 0
/dev/sdc1 /run/media/me/BACKUP ext4 rw,nosuid,nodev 0 0
/dev/nvme0n1p2 /etc/hosts ext4 rw,relatime 0 0
gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,nodev 0 0
ramfs /mnt/ram ramfs rw,relatime 0 0
tmpfs /mnt/nas tmpfs rw,relatime 0 0
)";

// The first function answers for the device and makes sdb1 and sdc1 the removable ones; the second
// answers for the mount point and calls everything but /etc/hosts a folder.
DriveProbe fakeProbe()
{
    return {[](const std::string& device) { return device == "/dev/sdb1" || device == "/dev/sdc1"; },
            [](const std::string& mountPoint) { return mountPoint != "/etc/hosts"; }};
}

} // namespace

TEST(Drives, ParseMountsDecodesEscapes)
{
    // The escapes are octal: 040 is a space, 011 a tab and 134 a backslash. The slash at the end
    // of the mount point is dropped, lines with too few fields are skipped, and the last line
    // counts without a newline.
    const auto mounts = ParseMounts("/dev/sda1 /a\\040b\\011c\\134d/ ext4 rw 0 0\n"
                                    "short line\n"
                                    "\n"
                                    "/dev/sda2 /x\\04 xfs rw 0 0");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].device, "/dev/sda1");
    EXPECT_EQ(mounts[0].mountPoint, "/a b\tc\\d");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[1].mountPoint, "/x\\04"); // a cut escape stays as written
}

TEST(Drives, LinesByKindInMountOrder)
{
    // System mounts such as /proc, /run and the squashfs image are left out, as is /etc/hosts,
    // which the probe says is no folder. Mount points gain a closing slash here.
    const std::vector<std::string> expected = {
        "/ - Fixed Drive",
        "/boot/efi/ - Fixed Drive",
        "/tmp/ - RAM Disk",
        "/mnt/nas/ - RAM Disk", // mounted over later: keeps its place, takes the new kind
        "/mnt/win share/ - Network Drive",
        "/mnt/ssh/ - Network Drive",
        "/media/me/USB STICK/ - Floppy Drive",
        "/media/me/CDROM/ - CD-ROM Drive",
        "/run/media/me/BACKUP/ - Floppy Drive",
        "/mnt/ram/ - RAM Disk",
    };
    EXPECT_EQ(DriveLines(ParseMounts(kMounts), fakeProbe()), expected);
}

TEST(Drives, DriveOfPathIsTheInnermostMountPoint)
{
    const auto mounts = ParseMounts(kMounts);
    const struct {
        const char* path;
        const char* drive;
    } cases[] = {
        {"/home/me/pics/a.jpg", "/"},
        {"/media/me/USB STICK/DCIM/b.jpg", "/media/me/USB STICK/"},
        {"/media/me/USB STICKY/c.jpg", "/"},
        {"/mnt/nas", "/mnt/nas/"},
        {"/run/user/1000/gvfs/x", "/run/user/1000/gvfs/"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveOfPath(c.path, mounts), c.drive) << c.path;
}

TEST(Drives, LiveTableHoldsTheRoot)
{
    const auto mounts = MountTable();
    ASSERT_FALSE(mounts.empty());
    EXPECT_EQ(DriveOfPath("/"), "/");
    // The detour through the parent folder must not change the answer.
    EXPECT_EQ(DriveOfPath("/usr/lib/../lib"), DriveOfPath("/usr/lib"));
}

// A share that stopped answering must not hold the drive list: network mounts are told by
// the table alone, and only local ones are looked at.
TEST(Drives, NetworkMountPointsAreNeverLookedAt)
{
    std::set<std::string> looked;
    DriveProbe probe = fakeProbe();
    // Replaces the folder check by one that notes each mount point it is asked about; the answers
    // stay the same.
    probe.isFolder = [&looked](const std::string& mountPoint) {
        looked.insert(mountPoint);
        return mountPoint != "/etc/hosts";
    };
    DriveLines(ParseMounts(kMounts), probe);
    // /mnt/nas is missing from this list because the table later mounts a tmpfs over it, which
    // makes it a local RAM disk.
    for (const char* network : {"/mnt/win share", "/mnt/ssh"})
        EXPECT_EQ(looked.count(network), 0u) << network;
    // Shows that the probe really is asked about local mounts, so the zero counts above mean
    // something.
    EXPECT_EQ(looked.count("/etc/hosts"), 1u);
}

TEST(Drives, ALiveShareThatDoesNotAnswerIsListedAtOnce)
{
    test::TempFolder src;
    src.write("x.jpg");
    StallMount mount(src.path(), "sshfs");
    KALMORA_NEED_MOUNT(mount);
    // From here on a stat on the share would be held, so the list can be quick only if it does not
    // ask the share.
    mount.fs().hold(StallFs::Op::Stat);
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::string> lines = DriveLines(MountTable(), SystemDriveProbe());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_NE(std::find(lines.begin(), lines.end(), mount.path() + "/ - Network Drive"), lines.end());
    // No stat is left hanging on the share, so the quick answer did not come from giving up on
    // one.
    EXPECT_EQ(mount.fs().waiting(StallFs::Op::Stat), 0);
}
