/*
 * Wraps POSIX descriptors so that each is closed once, and reports failures as errno values or a
 * failed Outcome instead of throwing.
 */
#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kalmora {

void UniqueFd::reset(int fd)
{
    // Resetting to the descriptor already held must not close it, or fd_ would keep a dead number.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close()
{
    if (fd_ < 0)
        return 0;
    // fd_ becomes -1 before the close, so the destructor cannot close that number again, even when
    // this close fails.
    return ::close(std::exchange(fd_, -1));
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // After a short write, say 3 of 10 bytes, the next turn offers the remaining 7.
        bytes.remove_prefix(size_t(n));
    }
    return 0;
}

bool IsMissingFileError(int errorNumber) { return errorNumber == ENOENT || errorNumber == ENOTDIR; }

Result<UniqueFd> OpenRegularFileForReading(const std::string& path, struct stat* info)
{
    const auto fail = [&](int err, const char* text) {
        return Outcome::failed("Cannot open", path, text ? std::string(text) : std::string(std::strerror(err)), err);
    };
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno, nullptr);
    // Owned from here on, so each early return below closes it.
    UniqueFd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno, nullptr);
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR, nullptr);
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL, "not a regular file");
    // The flag stays: it changes nothing for a regular file, and clearing it would cost
    // two system calls for every picture a scan or a check reads.
    if (info)
        *info = st;
    return file;
}

} // namespace kalmora
