#include "collection/Gather.h"

#include "collection/CollectionFile.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalmora {

namespace {

std::string systemMessage(const std::string& path, int err)
{
    return "\"" + path + "\": " + std::strerror(err);
}

bool readChunk(int fd, std::vector<char>& buffer, ssize_t& got)
{
    do {
        got = ::read(fd, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    return got >= 0;
}

// Copies source to target through the atomic writer; the new file keeps the source's
// permissions and modification time. NoReplace: a file that appeared meanwhile wins.
bool copyAtomically(const std::string& source, const std::string& target, bool* targetExists, std::string* error)
{
    *targetExists = false;
    struct stat info {};
    UniqueFd in = OpenRegularFileForReading(source, error, nullptr, &info);
    if (!in.valid())
        return false;
    AtomicFileWriter out;
    if (!out.open(target, error))
        return false;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = 0;
        if (!readChunk(in.get(), buffer, got)) {
            if (error)
                *error = systemMessage(source, errno);
            return false;
        }
        if (got == 0)
            break;
        if (!out.write(std::string_view(buffer.data(), size_t(got)), error))
            return false;
    }
    (void)::fchmod(out.fd(), info.st_mode & 07777);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.fd(), times) != 0) {
        if (error)
            *error = systemMessage(target, errno);
        return false;
    }
    if (!out.commit(ReplaceMode::NoReplace, error)) {
        struct stat st {};
        *targetExists = ::lstat(target.c_str(), &st) == 0;
        return false;
    }
    return true;
}

bool sameInode(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFileSystem(const std::string& file, const std::string& folder)
{
    struct stat sa {}, sb {};
    return ::stat(file.c_str(), &sa) == 0 && ::stat(folder.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

std::string candidateName(const std::string& name, int n)
{
    if (n == 1)
        return name;
    const size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

bool SameFileContent(const std::string& a, const std::string& b)
{
    struct stat ia {}, ib {};
    UniqueFd fa = OpenRegularFileForReading(a, nullptr, nullptr, &ia);
    UniqueFd fb = OpenRegularFileForReading(b, nullptr, nullptr, &ib);
    if (!fa.valid() || !fb.valid() || ia.st_size != ib.st_size)
        return false;
    std::vector<char> ba(1 << 18), bb(1 << 18);
    for (;;) {
        ssize_t ga = 0, gb = 0;
        if (!readChunk(fa.get(), ba, ga))
            return false;
        // Fill the second buffer to the same length (reads may come back short).
        size_t have = 0;
        while (have < size_t(ga)) {
            do {
                gb = ::read(fb.get(), bb.data() + have, size_t(ga) - have);
            } while (gb < 0 && errno == EINTR);
            if (gb <= 0)
                return false;
            have += size_t(gb);
        }
        if (ga == 0) {
            char extra;
            return ::read(fb.get(), &extra, 1) == 0;
        }
        if (std::memcmp(ba.data(), bb.data(), size_t(ga)) != 0)
            return false;
    }
}

GatherResult GatherFile(const std::string& source, const std::string& folder, bool move)
{
    GatherResult result;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const std::string name = collection::fileNameOf(source);
    const bool rename = move && sameFileSystem(source, dir);
    for (int n = 1; n < 10000; ++n) {
        const std::string target = dir + candidateName(name, n);
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) {
            if (sameInode(source, target) || (S_ISREG(st.st_mode) && SameFileContent(source, target))) {
                result.outcome = GatherOutcome::AlreadyThere;
                result.target = target;
                return result;
            }
            continue;
        }
        std::string error;
        if (rename) {
            if (RenameNoReplace(source, target, &error)) {
                result.outcome = GatherOutcome::Moved;
                result.target = target;
                return result;
            }
            if (::lstat(target.c_str(), &st) == 0)
                continue;  // taken meanwhile: try the next name
            result.error = error;
            return result;
        }
        bool taken = false;
        if (!copyAtomically(source, target, &taken, &error)) {
            if (taken)
                continue;
            result.error = error;
            return result;
        }
        result.target = target;
        if (!move) {
            result.outcome = GatherOutcome::Copied;
            return result;
        }
        // Across file systems: the source goes only once the copy is proven equal.
        if (!SameFileContent(source, target)) {
            result.outcome = GatherOutcome::Copied;
            result.error = "the copy at \"" + target + "\" differs from the source; the source was kept";
            return result;
        }
        if (::unlink(source.c_str()) != 0) {
            result.outcome = GatherOutcome::Copied;
            result.error = "copied, but the source could not be removed: " + systemMessage(source, errno);
            return result;
        }
        result.outcome = GatherOutcome::Moved;
        return result;
    }
    result.error = "no free name for \"" + name + "\" in \"" + dir + "\"";
    return result;
}

} // namespace kalmora
