#include "tools/FileOps.h"

#include "foundation/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void take(Fd& other)
    {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // close() reports late write errors on some file systems; they must not pass unseen.
    int close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

FileOpResult failed(int error) { return {FileOpStatus::Failed, std::strerror(error)}; }
FileOpResult result(FileOpStatus status) { return {status, {}}; }

bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of(PathDelimiter());
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of(PathDelimiter());
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads until size bytes or the end; returns the count or -1 with errno set.
ssize_t readFull(int fd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

int writeFull(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Opens a regular file for reading without blocking on a pipe; errno value on failure.
int openSource(const std::string& path, Fd& fd, struct stat& info)
{
    Fd opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (opened.get() < 0)
        return errno;
    if (::fstat(opened.get(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    fd.take(opened);
    return 0;
}

bool sameContent(int a, int b)
{
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0)
        return false;
    for (;;) {
        const ssize_t na = readFull(a, bufferA.data(), bufferA.size());
        const ssize_t nb = readFull(b, bufferB.data(), bufferB.size());
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), size_t(na)) != 0)
            return false;
    }
}

// Is the regular file at target byte for byte the open source?
bool identicalFile(int source, const struct stat& sourceInfo, const std::string& target)
{
    struct stat info {};
    Fd other;
    if (openSource(target, other, info) != 0 || info.st_size != sourceInfo.st_size)
        return false;
    return sameContent(source, other.get());
}

void syncFolder(const std::string& folder)
{
    const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Writes the open source into a fresh temporary file beside target: same bytes,
// size checked, flushed, mode and modification time kept. Returns the temporary
// path, or an empty one with error set.
std::string writeTemporaryCopy(int source, const struct stat& sourceInfo, const std::string& target, int& error)
{
    std::string pattern = folderOf(target) + "." + nameOf(target) + ".kalmora-XXXXXX";
    if (pattern.size() > 4000)
        pattern = folderOf(target) + ".kalmora-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Fd out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.get() < 0) {
        error = errno;
        return {};
    }
    const std::string temporary(name.data());
    auto fail = [&](int code) {
        error = code;
        out.reset();
        ::unlink(temporary.c_str());
        return std::string();
    };

    if (::lseek(source, 0, SEEK_SET) != 0)
        return fail(errno);
    std::vector<char> buffer(size_t(1) << 20);
    off_t written = 0;
    for (;;) {
        const ssize_t n = readFull(source, buffer.data(), buffer.size());
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        if (const int rc = writeFull(out.get(), buffer.data(), size_t(n)))
            return fail(rc);
        written += n;
    }
    struct stat outInfo {};
    if (::fsync(out.get()) != 0 || ::fstat(out.get(), &outInfo) != 0)
        return fail(errno);
    // A file that changed size while we read it, or a short write, is no copy.
    if (written != sourceInfo.st_size || outInfo.st_size != sourceInfo.st_size)
        return fail(EIO);
    ::fchmod(out.get(), sourceInfo.st_mode & 07777);
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (::futimens(out.get(), times) != 0)
        return fail(errno);
    if (const int rc = out.close())
        return fail(rc);
    return temporary;
}

} // namespace

std::string TargetPathIn(const std::string& folder, const std::string& source)
{
    return IncludeTrailingDelimiter(folder) + nameOf(source);
}

int RenameNoReplaceErrno(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        const int unlinkError = errno;
        ::unlink(to.c_str());
        return unlinkError;
    }
    return 0;
}

FileOps::FileOps()
    : rename_(RenameNoReplaceErrno),
      remove_([](const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; })
{
}

FileOpResult FileOps::copy(const std::string& source, const std::string& target, bool replace) const
{
    Fd in;
    struct stat info {};
    if (const int error = openSource(source, in, info))
        return isMissing(error) ? result(FileOpStatus::SourceMissing) : failed(error);

    struct stat targetInfo {};
    if (::stat(target.c_str(), &targetInfo) == 0) {
        if (targetInfo.st_dev == info.st_dev && targetInfo.st_ino == info.st_ino)
            return result(FileOpStatus::Unchanged);
        if (!S_ISREG(targetInfo.st_mode))
            return failed(S_ISDIR(targetInfo.st_mode) ? EISDIR : EEXIST);
        if (identicalFile(in.get(), info, target))
            return result(FileOpStatus::Unchanged);
        if (!replace)
            return result(FileOpStatus::TargetExists);
    } else if (!isMissing(errno)) {
        return failed(errno);
    }

    int error = 0;
    const std::string temporary = writeTemporaryCopy(in.get(), info, target, error);
    if (temporary.empty())
        return failed(error);
    const int rc = replace ? (::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno)
                           : RenameNoReplaceErrno(temporary, target);
    if (rc != 0) {
        ::unlink(temporary.c_str());
        return rc == EEXIST ? result(FileOpStatus::TargetExists) : failed(rc);
    }
    syncFolder(folderOf(target));
    return result(FileOpStatus::Done);
}

FileOpResult FileOps::move(const std::string& source, const std::string& target) const
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return isMissing(errno) ? result(FileOpStatus::SourceMissing) : failed(errno);
    struct stat targetInfo {};
    if (::lstat(target.c_str(), &targetInfo) == 0) {
        if (targetInfo.st_dev == info.st_dev && targetInfo.st_ino == info.st_ino)
            return result(FileOpStatus::Unchanged);
        return result(FileOpStatus::TargetExists);
    }
    const int rc = rename_(source, target);
    if (rc == 0)
        return result(FileOpStatus::Done);
    if (rc == EEXIST || rc == ENOTEMPTY)
        return result(FileOpStatus::TargetExists);
    if (rc == EXDEV)
        return copyAcross(source, target);
    return isMissing(rc) && ::lstat(source.c_str(), &info) != 0 ? result(FileOpStatus::SourceMissing) : failed(rc);
}

FileOpResult FileOps::copyAcross(const std::string& source, const std::string& target) const
{
    const FileOpResult copied = copy(source, target, false);
    if (copied.status != FileOpStatus::Done)
        return copied.status == FileOpStatus::Unchanged ? result(FileOpStatus::TargetExists) : copied;
    if (const int error = remove_(source)) {
        // The source stays; take the copy back so the move leaves no second file.
        ::unlink(target.c_str());
        return failed(error);
    }
    syncFolder(folderOf(source));
    return result(FileOpStatus::Done);
}

FileOpResult FileOps::remove(const std::string& path) const
{
    const int error = remove_(path);
    if (error == 0)
        return result(FileOpStatus::Done);
    return isMissing(error) ? result(FileOpStatus::SourceMissing) : failed(error);
}

} // namespace kalmora
