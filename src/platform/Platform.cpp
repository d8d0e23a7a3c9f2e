/*
 * Finds the user's and the system's folders, the login and host names, and the mounted file
 * systems that count as drives. For drives, the mount table's text is parsed into entries, each
 * entry is classified by its type, device and mount point, and the result becomes lines for
 * display; the same entries tell which mount holds a path. Classifying reaches the machine through
 * the callbacks of a DriveProbe, so it can run on any table with other answers plugged in. Most
 * folder results end in a slash, and an empty string generally means that nothing was found.
 */
#include "platform/Platform.h"

#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#ifdef __linux__
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kalmora {

namespace {

// An empty path stays empty, so "not found" does not turn into "/", the root folder.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // The XDG rules ignore relative values; so do we for every folder variable.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = absoluteEnv("HOME");
#ifdef __linux__
    if (home.empty()) {
        // HOME is missing or relative, so the account database is asked for the effective user.
        // The strings in entry point into buffer, which is why pw_dir is copied into home within
        // this block. getpwuid_r also returns 0 when there is no such user; found is null then.
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::array<char, 4096> buffer{};
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
            && found->pw_dir)
            home = found->pw_dir;
    }
#endif
    return home;
}

std::string standardFolder(QStandardPaths::StandardLocation location)
{
    const QByteArray path = QStandardPaths::writableLocation(location).toLocal8Bit();
    return withSlash(std::string(path.constData(), size_t(path.size())));
}

bool sameFolderOrBelow(std::string_view path, std::string_view folder)
{
    // The root already ends in the slash that the general test expects after the folder's name, so
    // it needs its own case.
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    // The character after the prefix must be a slash or the end: /home/ann lies below /home,
    // /homework does not.
    return path.substr(0, folder.size()) == folder
           && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool oneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

std::string unescapeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        // The mount table writes blanks inside a field as a backslash and three octal digits: \040
        // gives 0, 4 and 0, so 4 << 3 = 32, a space. The bound on i + 3 keeps the digit tests
        // inside the field, and a backslash without three such digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string trimTrailingSlashes(std::string path)
{
    // The size test keeps "/" itself from shrinking to an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The removable flag sits on the whole disk; a partition's sysfs folder is inside it.
bool deviceIsRemovable(const std::string& device)
{
#ifdef __linux__
    std::error_code ec;
    // Resolves links such as those in /dev/disk/by-uuid to the real node, whose file name is the
    // one listed under /sys/class/block.
    const fs::path node = fs::canonical(device, ec);
    if (ec)
        return false;
    fs::path sys = fs::canonical(fs::path("/sys/class/block") / node.filename(), ec);
    if (ec)
        return false;
    // For /dev/sdb1 the resolved folder ends in sdb/sdb1 and holds a file named partition; its
    // parent sdb is the disk with the flag.
    if (fs::exists(sys / "partition", ec))
        sys = sys.parent_path();
    // USB sticks and card readers often claim to be fixed; their bus tells the truth.
    if (sys.string().find("/usb") != std::string::npos)
        return true;
    // A flag that cannot be read counts as fixed, because get then fails.
    std::ifstream flag(sys / "removable");
    char value = '0';
    return flag.get(value) && value == '1';
#else
    (void)device;
    return false;
#endif
}

} // namespace

std::string AppDataFolder()
{
    const std::string config = absoluteEnv("XDG_CONFIG_HOME");
    if (!config.empty())
        return withSlash(config);
    const std::string home = homeFolder();
    return home.empty() ? std::string() : withSlash(home) + ".config/";
}

std::string ShellFolder(const std::string& name)
{
    // Names are compared exactly, case included; one that is not listed gives an empty string.
    const auto is = [&](const char* candidate) { return name == candidate; };
    if (is("AppData"))
        return AppDataFolder();
    if (is("Local AppData"))
        return standardFolder(QStandardPaths::GenericDataLocation);
    if (is("Personal") || is("My Documents"))
        return standardFolder(QStandardPaths::DocumentsLocation);
    if (is("My Pictures"))
        return standardFolder(QStandardPaths::PicturesLocation);
    if (is("Desktop"))
        return standardFolder(QStandardPaths::DesktopLocation);
    return {};
}

std::string LoginName()
{
#ifdef __linux__
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    // The return value is built as a std::string while buffer is still alive, so the name is
    // copied out of it in time.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name)
        return found->pw_name;
#endif
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string HostName()
{
#ifdef __linux__
    // gethostname need not terminate a name it had to cut. The array starts zeroed and its last
    // byte is withheld from the call, so the text ends in any case.
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (::gethostname(name.data(), name.size() - 1) == 0)
        return name.data();
    return {};
#else
    const char* name = std::getenv("COMPUTERNAME");
    return name ? name : "";
#endif
}

std::string OsFolder() { return IsFolder("/usr") ? "/usr" : ""; }

std::string OsLibraryFolder() { return IsFolder("/usr/lib") ? "/usr/lib" : ""; }

std::string TempFolder()
{
    const std::string tmp = absoluteEnv("TMPDIR");
    if (IsFolder(tmp))
        return withSlash(tmp);
    return IsFolder("/tmp") ? "/tmp/" : "";
}

std::vector<MountEntry> ParseMounts(std::string_view text)
{
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed: end is npos, line takes the rest and text
        // becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        std::array<std::string_view, 3> fields;
        size_t count = 0;
        size_t pos = 0;
        while (count < fields.size()) {
            pos = line.find_first_not_of(" \t", pos);
            if (pos == std::string_view::npos)
                break;
            const size_t stop = std::min(line.find_first_of(" \t", pos), line.size());
            fields[count++] = line.substr(pos, stop - pos);
            pos = stop;
        }
        if (count < fields.size())
            continue;
        // Fields are decoded after the split, otherwise a decoded space in a mount point would cut
        // it in two. Trailing slashes go so that mount points compare equal and fit
        // sameFolderOrBelow.
        mounts.push_back({unescapeMountField(fields[0]), trimTrailingSlashes(unescapeMountField(fields[1])),
                          unescapeMountField(fields[2])});
    }
    return mounts;
}

std::vector<MountEntry> MountTable()
{
    std::ifstream in("/proc/self/mounts");
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMounts(text.str());
}

DriveProbe SystemDriveProbe()
{
    return {deviceIsRemovable, IsFolder};
}

// The order of the tests matters: network types are settled before isFolder touches the mount
// point, and optical types before the device test, which would call a disc under /dev/ fixed or
// removable.
DriveKind KindOfMount(const MountEntry& entry, const DriveProbe& probe)
{
    const std::string_view type = entry.fsType;
    // Kernel and desktop plumbing, and read-only package images, are not drives.
    if (oneOf(type, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
                     "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs",
                     "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "squashfs",
                     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse"}))
        return DriveKind::None;
    // Decided by the table alone: a share that stopped answering must not stall the list.
    if (oneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "ncpfs", "afs"}))
        return DriveKind::Network;
    // An empty callback is skipped, and the mount point then counts as a folder.
    if (probe.isFolder && !probe.isFolder(entry.mountPoint))
        return DriveKind::None;
    if (oneOf(type, {"iso9660", "udf"}))
        return DriveKind::Optical;
    if (oneOf(type, {"tmpfs", "ramfs"})) {
        // The system's own scratch areas (/run, /dev/shm, ...) are no user's RAM disk.
        const std::string& mp = entry.mountPoint;
        // /run/media is exempt from the /run rule, since removable media are commonly mounted
        // there; a tmpfs at /run/user/1000 is a system area, one at /mnt/ram a RAM disk.
        const bool system = (sameFolderOrBelow(mp, "/run") && !sameFolderOrBelow(mp, "/run/media"))
                            || sameFolderOrBelow(mp, "/dev") || sameFolderOrBelow(mp, "/sys")
                            || sameFolderOrBelow(mp, "/proc");
        return system ? DriveKind::None : DriveKind::RamDisk;
    }
    if (entry.device.rfind("/dev/", 0) == 0)
        return probe.isRemovable && probe.isRemovable(entry.device) ? DriveKind::Removable : DriveKind::Fixed;
    // These types can name a pool or a label instead of a /dev/ node as their device, so the type
    // alone makes them drives.
    if (oneOf(type, {"overlay", "zfs", "btrfs", "fuseblk", "bcachefs"}))
        return DriveKind::Fixed;
    return DriveKind::None;
}

const char* DriveKindText(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Removable: return " - Floppy Drive";
    case DriveKind::Fixed: return " - Fixed Drive";
    case DriveKind::Network: return " - Network Drive";
    case DriveKind::Optical: return " - CD-ROM Drive";
    case DriveKind::RamDisk: return " - RAM Disk";
    case DriveKind::None: break;
    }
    return "";
}

std::vector<std::string> DriveLines(const std::vector<MountEntry>& mounts, const DriveProbe& probe)
{
    std::vector<std::pair<std::string, DriveKind>> drives;
    std::map<std::string, size_t> where;
    for (const MountEntry& entry : mounts) {
        const DriveKind kind = KindOfMount(entry, probe);
        // A later mount on the same point covers the earlier one, so its kind replaces the old one
        // while the place in the list stays. Entries of kind None are recorded as well: an autofs
        // followed by nfs on one point ends as a network drive, and the reverse hides the point.
        const auto [it, added] = where.emplace(entry.mountPoint, drives.size());
        if (added)
            drives.emplace_back(entry.mountPoint, kind);
        else
            drives[it->second].second = kind;
    }
    std::vector<std::string> lines;
    for (const auto& [mountPoint, kind] : drives)
        if (kind != DriveKind::None)
            lines.push_back(withSlash(mountPoint) + DriveKindText(kind));
    return lines;
}

std::string DriveOfPath(const std::string& path, const std::vector<MountEntry>& mounts)
{
    std::string best;
    // The longest mount point containing the path wins: with / and /home mounted, /home/ann/a.png
    // gives /home/. If none matches, the answer is the root.
    for (const MountEntry& entry : mounts)
        if (entry.mountPoint.size() >= best.size() && sameFolderOrBelow(path, entry.mountPoint))
            best = entry.mountPoint;
    return best.empty() ? "/" : withSlash(best);
}

std::string DriveOfPath(const std::string& path)
{
    std::error_code ec;
    // Links are resolved first, because a link can lead to another mount. weakly_canonical accepts
    // a path whose last parts do not exist yet; on an error the path is merely tidied as text.
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        full = fs::path(path).lexically_normal();
    return DriveOfPath(trimTrailingSlashes(full.string()), MountTable());
}

bool IsFolder(const std::string& path)
{
    // The error_code overload makes a missing or unreadable path answer false instead of throwing.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string HomeFolder()
{
    // Unlike AppDataFolder, which stays empty without a home, this falls back to the root, so
    // callers get a usable folder path.
    const std::string home = homeFolder();
    return home.empty() ? std::string("/") : withSlash(home);
}

} // namespace kalmora
