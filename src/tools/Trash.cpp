#include "tools/Trash.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "foundation/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

constexpr int kMostTries = 10000;
constexpr size_t kNameMax = 255;
const std::string kInfoSuffix = ".trashinfo";

// The reasons name the trash's part that failed: the file the failure is about is the one trashed.
FileOpResult failed(const std::string& path, const std::string& why) { return Outcome::failedWith(why, path); }
FileOpResult failedErrno(const std::string& path, const std::string& what, int err)
{
    return Outcome::failed({}, path, what + ": " + std::strerror(err), err);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder (mode 0700) when it is not there; it must then be a folder of its own,
// not a link to one. A failure is on the folder, in a sentence of its own.
Outcome makePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int err = errno;
        return Outcome::failed({}, folder, "cannot create " + folder + ": " + std::strerror(err), err);
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Outcome::failedWith(folder + " is not a folder", folder);
    return {};
}

// The nearest folder at or above path that exists: the home trash may not be made yet.
bool deviceOfNearest(std::string path, dev_t& device)
{
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        if (path == "/" || path.empty())
            return false;
        path = parentOf(path);
    }
    device = st.st_dev;
    return true;
}

// The top folder of the volume holding folder: the last one upward on the same device.
std::string topOfVolume(const std::string& folder, dev_t device)
{
    char* real = ::realpath(folder.c_str(), nullptr);
    std::string top = real ? real : folder;
    std::free(real);
    while (top != "/") {
        struct stat st {};
        const std::string up = parentOf(top);
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

struct TrashPlace {
    std::string folder;  // holds files/ and info/
    std::string top;     // paths in .trashinfo are relative to it; empty for full paths
};

// The trash on the file's own volume: the administrator's .Trash/<uid> when .Trash is a
// sticky folder of its own, else .Trash-<uid>.
Result<TrashPlace> volumeTrash(const std::string& top)
{
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && makePrivateFolder(shared + "/" + uid))
        return TrashPlace{shared + "/" + uid, top};
    const std::string own = base + "/.Trash-" + uid;
    if (Outcome made = makePrivateFolder(own); !made)
        return made;
    if (::lstat(own.c_str(), &st) != 0 || st.st_uid != ::getuid())
        return Outcome::failedWith(own + " belongs to another user", own);
    return TrashPlace{own, top};
}

bool writeInfo(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return ::fsync(fd) == 0;
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

std::string HomeTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

std::string TrashName(const std::string& name, int n)
{
    const auto dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const std::string number = n > 1 ? "." + std::to_string(n) : std::string();
    const size_t room = kNameMax - kInfoSuffix.size();
    if (stem.size() + number.size() + extension.size() > room) {
        size_t keep = room > number.size() + extension.size() ? room - number.size() - extension.size() : 1;
        keep = std::min(keep, stem.size());
        // Cut on a character's first byte, so the shortened name stays readable.
        while (keep > 1 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
            --keep;
        stem.resize(keep);
    }
    return stem + number + extension;
}

std::string TrashInfoPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || std::strchr("-_.!~*'()/", b))
            out += c;
        else
            out += {'%', hex[b >> 4], hex[b & 15]};
    }
    return out;
}

TrashOutcome MoveToTrash(const std::string& given)
{
    const std::string path = AbsolutePath(given);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {errno == ENOENT ? FileOpResult(FileOpStatus::SourceMissing) : failedErrno(path, path, errno), {}};

    TrashPlace place;
    dev_t homeDevice {};
    const std::string home = HomeTrashFolder();
    if (deviceOfNearest(home, homeDevice) && homeDevice == st.st_dev) {
        std::error_code ec;  // the data folder may not exist on a fresh account
        std::filesystem::create_directories(parentOf(home), ec);
        if (const Outcome made = makePrivateFolder(home); !made)
            return {failed(path, made.text()), {}};
        place = {home, {}};
    } else if (Result<TrashPlace> found = volumeTrash(topOfVolume(parentOf(path), st.st_dev)); !found) {
        return {failed(path, "no trash on the file's own file system: " + found.outcome().text()), {}};
    } else {
        place = std::move(found.value());
    }
    for (const char* sub : {"/files", "/info"})
        if (const Outcome made = makePrivateFolder(place.folder + sub); !made)
            return {failed(path, made.text()), {}};
    // A trash on another file system would mean a copy: that is never done.
    struct stat there {};
    if (::stat((place.folder + "/files").c_str(), &there) != 0 || there.st_dev != st.st_dev)
        return {failed(path, "the trash " + place.folder + " is not on the file's own file system"), {}};

    std::string origin = path;
    if (!place.top.empty() && place.top != "/" && path.compare(0, place.top.size() + 1, place.top + "/") == 0)
        origin = path.substr(place.top.size() + 1);
    else if (place.top == "/")
        origin = path.substr(1);
    const std::string info = "[Trash Info]\nPath=" + TrashInfoPath(origin) + "\nDeletionDate=" + deletionDate() + "\n";

    const std::string name = SplitPath(path).name;
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string kept = TrashName(name, n);
        const std::string infoPath = place.folder + "/info/" + kept + kInfoSuffix;
        const std::string target = place.folder + "/files/" + kept;
        // The .trashinfo is made first and exclusively: it claims the name.
        const UniqueFd fd(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return {failedErrno(path, "cannot write " + infoPath, errno), {}};
        }
        if (!writeInfo(fd.get(), info)) {
            const int err = errno;
            ::unlink(infoPath.c_str());
            return {failedErrno(path, "cannot write " + infoPath, err), {}};
        }
        const int err = RenameNoReplaceErrno(path, target);
        if (err == 0)
            return {FileOpStatus::Done, target};
        ::unlink(infoPath.c_str());
        if (err != EEXIST)  // a trashed file left without its .trashinfo keeps its name
            return {err == ENOENT ? FileOpResult(FileOpStatus::SourceMissing)
                                  : failedErrno(path, "cannot move it to " + place.folder, err),
                    {}};
    }
    return {failed(path, "no free name for it in " + place.folder), {}};
}

} // namespace kalmora
