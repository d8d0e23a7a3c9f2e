#pragma once
// One owner for a POSIX file descriptor, and the one way we open a file we were given
// or found by name for reading.

#include "foundation/Outcome.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace kalmora {

// Closes its descriptor when it goes; -1 holds nothing.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    // Closes now and returns close()'s result, so a deferred write error can be reported.
    int close();

private:
    int fd_ = -1;
};

// Opens `path` for reading without blocking (a named pipe cannot hang the open) and
// accepts only a regular file, symbolic links followed. A failure's text reads
// `Cannot open "<path>": <system message>` and its errorNumber is the errno: ENOENT/ENOTDIR
// for a missing file, EISDIR for a folder, EINVAL for a pipe, device or socket.
// *info receives the file's status on success.
Result<UniqueFd> OpenRegularFileForReading(const std::string& path, struct stat* info = nullptr);

// Writes all of bytes, past short writes and interruptions; 0, else the errno.
int WriteAll(int fd, std::string_view bytes);

// True for the errno values that mean "there is no such file".
bool IsMissingFileError(int errorNumber);

} // namespace kalmora
