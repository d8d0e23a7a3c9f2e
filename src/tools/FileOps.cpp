#include "tools/FileOps.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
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

FileOpResult failed(int error) { return {FileOpStatus::Failed, std::strerror(error)}; }
FileOpResult failed(const std::string& message) { return {FileOpStatus::Failed, message}; }
FileOpResult result(FileOpStatus status) { return {status, {}}; }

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
    const UniqueFd other = OpenRegularFileForReading(target, nullptr, nullptr, &info);
    return other && info.st_size == sourceInfo.st_size && sameContent(source, other.get());
}

void syncFolder(const std::string& folder)
{
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        ::fsync(dir.get());
}

// Writes the open source to target through the atomic writer: same bytes, size
// checked, mode and modification time kept.
FileOpResult writeCopy(int source, const struct stat& sourceInfo, const std::string& target, bool replace)
{
    std::string error;
    AtomicFileWriter writer;
    if (!writer.open(target, &error) || ::lseek(source, 0, SEEK_SET) != 0)
        return failed(error.empty() ? std::strerror(errno) : error);
    std::vector<char> buffer(size_t(1) << 20);
    off_t written = 0;
    for (;;) {
        const ssize_t n = readFull(source, buffer.data(), buffer.size());
        if (n < 0)
            return failed(errno);
        if (n == 0)
            break;
        if (!writer.write(std::string_view(buffer.data(), size_t(n)), &error))
            return failed(error);
        written += n;
    }
    // A file that changed size while we read it is no copy.
    struct stat outInfo {};
    if (::fstat(writer.fd(), &outInfo) != 0)
        return failed(errno);
    if (written != sourceInfo.st_size || outInfo.st_size != sourceInfo.st_size)
        return failed(EIO);
    (void)::fchmod(writer.fd(), sourceInfo.st_mode & 07777);
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (::futimens(writer.fd(), times) != 0)
        return failed(errno);
    if (!writer.commit(replace ? ReplaceMode::Replace : ReplaceMode::NoReplace, &error)) {
        // Someone put a file there since we looked.
        struct stat now {};
        if (!replace && ::lstat(target.c_str(), &now) == 0)
            return result(FileOpStatus::TargetExists);
        return failed(error);
    }
    return result(FileOpStatus::Done);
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
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;  // EEXIST, EXDEV and the like, which the callers tell apart
    // File systems without the flag: the shared fallbacks.
    if (RenameNoReplace(from, to, nullptr))
        return 0;
    struct stat info {};
    return ::lstat(to.c_str(), &info) == 0 ? EEXIST : EIO;
}

FileOps::FileOps()
    : rename_(RenameNoReplaceErrno),
      remove_([](const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; })
{
}

FileOpResult FileOps::copy(const std::string& source, const std::string& target, bool replace) const
{
    struct stat info {};
    int error = 0;
    std::string message;
    const UniqueFd in = OpenRegularFileForReading(source, &message, &error, &info);
    if (!in)
        return IsMissingFileError(error) ? result(FileOpStatus::SourceMissing) : failed(error);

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
    } else if (!IsMissingFileError(errno)) {
        return failed(errno);
    }
    return writeCopy(in.get(), info, target, replace);
}

FileOpResult FileOps::move(const std::string& source, const std::string& target) const
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return IsMissingFileError(errno) ? result(FileOpStatus::SourceMissing) : failed(errno);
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
    return IsMissingFileError(rc) && ::lstat(source.c_str(), &info) != 0 ? result(FileOpStatus::SourceMissing) : failed(rc);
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
    return IsMissingFileError(error) ? result(FileOpStatus::SourceMissing) : failed(error);
}

} // namespace kalmora
