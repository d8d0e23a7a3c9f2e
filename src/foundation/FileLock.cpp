/*
 * Serialises work on a path through an exclusive flock on a hidden file beside it, waiting while
 * another holder has it.
 */
#include "foundation/FileLock.h"

#include "foundation/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

std::string LockFileOf(const std::string& path)
{
    std::string target = path;
    struct stat st {};
    // A link and its target must share one lock file; a link that cannot be resolved keeps its own
    // name.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const PathParts parts = SplitPath(target);
    return parts.folder + "." + parts.name + ".lock";
}

FileLock::FileLock(const std::string& path)
{
    UniqueFd fd(::open(LockFileOf(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd)
        return;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    while (::flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return;
    // Set only once the lock is held, so every earlier return leaves fd_ empty.
    fd_ = std::move(fd);
}

} // namespace kalmora
