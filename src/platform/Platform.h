#pragma once
// The operating system's services the utilities need: folders, names, mounted
// volumes ("drives"). Everything returns plain byte strings in the file-name encoding.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// Per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config), ending with '/'.
std::string AppDataFolder();
// Shell folder by its Windows name ("AppData", "Personal", "My Pictures", "Desktop",
// "Local AppData"); unknown names give the empty text.
std::string ShellFolder(const std::string& name);

// True when `path` names a folder, symbolic links followed.
bool IsFolder(const std::string& path);
// The user's home folder ($HOME when absolute, else the password database), ending with
// '/'; the root "/" when neither knows it.
std::string HomeFolder();

// Login name of the effective user and the host name; empty when unknown.
std::string LoginName();
std::string HostName();
// Stand-ins for the Windows, system and temporary directories: "/usr", "/usr/lib" and
// $TMPDIR (else /tmp) with a trailing '/'; empty when the folder does not exist.
std::string OsFolder();
std::string OsLibraryFolder();
std::string TempFolder();

// One entry of the mount table.
struct MountEntry {
    std::string device;
    std::string mountPoint; // unescaped, no trailing '/' except for the root
    std::string fsType;
};

// Parses text in the form of /proc/self/mounts (octal escapes such as \040 decoded).
std::vector<MountEntry> ParseMounts(std::string_view text);
// The live mount table; empty when it cannot be read.
std::vector<MountEntry> MountTable();

enum class DriveKind { None, Removable, Fixed, Network, Optical, RamDisk };

// What the kind of a mounted volume depends on beyond the mount table.
struct DriveProbe {
    // Is the block device (e.g. "/dev/sdb1") on removable media?
    std::function<bool(const std::string& device)> isRemovable;
    // Is the mount point a folder (bind mounts of single files are not drives)?
    std::function<bool(const std::string& mountPoint)> isFolder;
};
// Reads /sys/class/block/<dev>/removable and stats the mount point.
DriveProbe SystemDriveProbe();

DriveKind KindOfMount(const MountEntry& entry, const DriveProbe& probe);
// " - Fixed Drive" and its siblings; empty for DriveKind::None.
const char* DriveKindText(DriveKind kind);
// One "<mount point>/ - <kind>" line per volume, in mount-table order; a mount point
// mounted over again keeps its place and takes the kind of the later mount.
std::vector<std::string> DriveLines(const std::vector<MountEntry>& mounts, const DriveProbe& probe);

// The mount point (ending with '/') of the volume that holds path; "/" when in doubt.
std::string DriveOfPath(const std::string& path);
std::string DriveOfPath(const std::string& path, const std::vector<MountEntry>& mounts);

} // namespace kalmora
