#include "foundation/AtomicFile.h"

#include "foundation/Paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace kalmora {

namespace {

// A temporary file untouched for this long and unlocked belongs to a writer that died.
constexpr time_t kStaleAfterSeconds = 120;
constexpr size_t kMaxBaseInTempName = 200;  // keeps the name within NAME_MAX

Outcome writeFailure(const std::string& path, int err) { return Outcome::failedErrno("Cannot write", path, err); }

std::string randomSuffix()
{
    thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'x');
    for (char& c : s)
        c = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

// ".<name>." with the name cut to kMaxBaseInTempName bytes. Appended in place: GCC 12
// at -O2 warns (-Wrestrict) on the operator+ chain over a substr temporary.
std::string tempPrefix(const std::string& name)
{
    const size_t kept = std::min(name.size(), kMaxBaseInTempName);
    std::string prefix;
    prefix.reserve(kept + 2);
    prefix.push_back('.');
    prefix.append(name.data(), kept);
    prefix.push_back('.');
    return prefix;
}

// The mark that tells our temporary files from anything a user keeps: a user's own
// ".photo.jpg.backup.tmp" looks like a temporary file but is never ours to remove.
constexpr std::string_view kTempMark = "kalmora-";
constexpr size_t kTempLetters = 6;

// The target name's prefix (".<name>.") when entry is ".<name>.kalmora-<6 letters or digits>.tmp".
std::string_view tempNamePrefix(std::string_view entry)
{
    constexpr std::string_view suffix = ".tmp";
    const size_t tail = kTempMark.size() + kTempLetters + suffix.size();
    if (entry.size() < 2 + tail || entry.front() != '.' || entry.substr(entry.size() - suffix.size()) != suffix)
        return {};
    const size_t markAt = entry.size() - tail;
    if (entry[markAt - 1] != '.' || entry.substr(markAt, kTempMark.size()) != kTempMark)
        return {};
    for (const char c : entry.substr(markAt + kTempMark.size(), kTempLetters))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    return entry.substr(0, markAt);
}

std::atomic<bool> gWithoutNoReplace{false};

// A symbolic link at `path` stays a link: the file it points at is the one replaced.
std::string resolvedTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return path;
}

} // namespace

bool IsTemporaryFileName(std::string_view name) { return !tempNamePrefix(name).empty(); }

void SyncFolder(const std::string& folder)
{
    const UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        (void)::fsync(dir.get());
}

namespace {

std::mutex sweptMutex;
std::map<std::string, std::chrono::steady_clock::time_point> sweptAt;

} // namespace

void ForgetRecentSweeps()
{
    const std::lock_guard lock(sweptMutex);
    sweptAt.clear();
}

void SweepStaleTemporaryFiles(const std::string& folder)
{
    // A folder is read once a minute at most per process: a stale file is two minutes old,
    // so one written into often is not listed again for every file.
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(sweptMutex);
        auto [it, fresh] = sweptAt.try_emplace(folder, now);
        if (!fresh && now - it->second < std::chrono::seconds(60))
            return;
        it->second = now;
        if (sweptAt.size() > 4096)
            sweptAt.clear();
    }
    RemoveStaleTemporaryFilesOf(folder, {});
}

void RemoveStaleTemporaryFilesOf(const std::string& folderPath, const std::vector<std::string>& names)
{
    const std::string folder = folderPath.empty() ? std::string("./") : folderPath;
    std::set<std::string, std::less<>> prefixes;
    for (const std::string& name : names)
        prefixes.insert(tempPrefix(name));
    const bool anyName = names.empty();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view prefix = tempNamePrefix(entry->d_name);
        if (prefix.empty() || (!anyName && !prefixes.count(prefix)))
            continue;
        const UniqueFd fd(::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me
            || now - st.st_mtime < kStaleAfterSeconds)
            continue;
        // A live writer holds the lock for as long as it writes.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void SimulateFileSystemWithoutNoReplace(bool on) { gWithoutNoReplace = on; }

int RenameNoReplaceErrno(const std::string& from, const std::string& to)
{
    const bool simulated = gWithoutNoReplace;
    if (!simulated && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = simulated ? EINVAL : errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // The file system refuses the no-replace rename: a hard link cannot replace either.
    if (!simulated && ::link(from.c_str(), to.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return 0;
    }
    err = simulated ? EPERM : errno;
    if (err == EEXIST || (err != EPERM && err != EOPNOTSUPP && err != ENOSYS))
        return err;
    // Neither (some network shares and FUSE systems): look, then rename. Claiming the
    // name with an empty file first and renaming onto it would close the window in which
    // another program's new file could be replaced, but a kill between the two steps
    // leaves that empty file under the picture's real name. A plain rename is atomic: the
    // name holds the whole file or nothing, whenever we die. What remains is a window of
    // one system call against a writer that is not us.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Outcome RenameNoReplace(const std::string& from, const std::string& to)
{
    const int err = RenameNoReplaceErrno(from, to);
    return err == 0 ? Outcome() : writeFailure(to, err);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard()
{
    if (!temp_.empty()) {
        file_.reset();
        (void)::unlink(temp_.c_str());
        temp_.clear();
    }
    file_.reset();
}

Outcome AtomicFileWriter::fail(int err)
{
    discard();
    return writeFailure(given_, err);
}

Outcome AtomicFileWriter::open(const std::string& path, bool removeStale)
{
    discard();
    given_ = path;
    target_ = resolvedTarget(path);
    const PathParts parts = SplitPath(target_);
    if (removeStale)
        SweepStaleTemporaryFiles(parts.folder);
    folder_ = parts.folder.empty() ? std::string(".") : parts.folder;

    struct stat old {};
    const bool hadFile = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = parts.folder + tempPrefix(parts.name) + std::string(kTempMark) + randomSuffix() + ".tmp";
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR) {
            const int err = errno;
            temp_.clear();  // nothing of ours to remove
            return fail(err);
        }
    }
    if (fd < 0) {
        temp_.clear();
        return fail(EEXIST);
    }
    file_.reset(fd);
    // Held until the file is renamed or removed: tells RemoveStaleTemporaryFiles we live.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    if (hadFile) {
        // Keep the old file's permissions and, where allowed, its owner.
        (void)::fchmod(fd, old.st_mode & 07777);
        struct stat mine {};
        if (::fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid))
            (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    return {};
}

Outcome AtomicFileWriter::write(std::string_view bytes)
{
    if (!file_)
        return writeFailure(given_, EBADF);
    if (const int err = WriteAll(file_.get(), bytes))
        return fail(err);
    return {};
}

Outcome AtomicFileWriter::commit(ReplaceMode mode, Flush flush)
{
    if (!file_)
        return writeFailure(given_, EBADF);
    if (flush == Flush::Now && ::fsync(file_.get()) != 0)
        return fail(errno);
    if (Outcome closed = closeUnflushed(); !closed)
        return closed;
    if (Outcome published = publish(mode); !published)
        return published;
    if (flush == Flush::Now)
        SyncFolder(folder_);
    return {};
}

Outcome AtomicFileWriter::closeUnflushed()
{
    if (!file_)
        return writeFailure(given_, EBADF);
    if (file_.close() != 0)
        return fail(errno);
    return {};
}

Outcome AtomicFileWriter::publish(ReplaceMode mode)
{
    if (temp_.empty() || file_)
        return writeFailure(given_, EBADF);
    if (mode == ReplaceMode::Replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0)
            return fail(errno);
    } else {
        // A link at the given name already is an entry: the target is the name itself.
        if (Outcome renamed = RenameNoReplace(temp_, given_); !renamed) {
            discard();
            return renamed;
        }
    }
    temp_.clear();
    return {};
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The write bits first: the super-user may write anything, yet a file without them
    // is one the user meant to keep as it is.
    if ((st.st_mode & 0222) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

Outcome WriteFileAtomically(const std::string& path, std::string_view data, ReplaceMode mode)
{
    AtomicFileWriter writer;
    if (Outcome opened = writer.open(path); !opened)
        return opened;
    if (Outcome written = writer.write(data); !written)
        return written;
    return writer.commit(mode);
}

} // namespace kalmora
