/*
 * Brings one picture into a folder under the first usable numbered name, by copy or by move. Each
 * round of the loop tries one name: a name held by something else leads to the next round, an
 * identical file ends the search as already there, and other failures end it with an error. A move
 * takes one of two paths, depending on whether source and folder share a file system, and on both
 * beforeMove hears of the target first.
 */
#include "collection/Gather.h"

#include "foundation/FileCopy.h"
#include "foundation/FileUtils.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

std::string systemMessage(const std::string& path, int err)
{
    return "\"" + path + "\": " + std::strerror(err);
}

// False also when either stat fails, which sends a move down the copying path.
bool sameFileSystem(const std::string& file, const std::string& folder)
{
    struct stat sa {}, sb {};
    return ::stat(file.c_str(), &sa) == 0 && ::stat(folder.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// "name.jpg", "name (2).jpg", "name (3).jpg", ...
std::string candidateName(const std::string& name, int n)
{
    if (n == 1)
        return name;
    // Only the last dot starts the extension: "a.tar.gz" with 2 becomes "a.tar (2).gz". A leading
    // dot starts none, so ".hidden" becomes ".hidden (2)".
    const size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace

GatherResult GatherFile(const std::string& source, const std::string& folder, bool move, CopyBatch* batch,
                        const BeforeMove& beforeMove)
{
    GatherResult result;
    const std::string dir = IncludeTrailingDelimiter(folder);
    const std::string name = SplitPath(source).name;
    const bool rename = move && sameFileSystem(source, dir);
    if (!batch)
        SweepStaleTemporaryFiles(dir);
    // Is -1 when there is no limit or it cannot be read; the length check is then skipped. The
    // check sits inside the loop because the number adds at least 4 bytes, so a name that fits at
    // first may not fit on a later try.
    const long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    for (int n = 1; n < 10000; ++n) {
        const std::string target = dir + candidateName(name, n);
        if (nameMax > 0 && long(candidateName(name, n).size()) > nameMax) {
            result.error = "\"" + target + "\": the name would be too long";
            return result;
        }
        // Noted before the picture moves, so that a kill right after still finds it.
        const auto note = [&] {
            // Copies have nothing to note. A move asks again for each name it tries, so one
            // picture may be noted under several targets.
            if (!move || !beforeMove)
                return true;
            const Outcome noted = beforeMove(target);
            result.error = noted.text();
            return noted.ok();
        };
        struct stat in {};
        if (::stat(target.c_str(), &in) == 0 && !S_ISREG(in.st_mode))
            continue;  // a folder or the like holds the name
        if (rename) {
            struct stat there {}, self {};
            // lstat looks at a symbolic link itself, so even a dangling link counts as holding the
            // name. Equal device and inode numbers mean the source is the very file at that name;
            // for it, as for identical content, the source is left in place.
            if (::lstat(target.c_str(), &there) == 0) {
                if ((::stat(source.c_str(), &self) == 0 && self.st_dev == there.st_dev && self.st_ino == there.st_ino) ||
                    (S_ISREG(there.st_mode) && SameFileContent(source, target))) {
                    result.outcome = GatherOutcome::AlreadyThere;
                    result.target = target;
                    return result;
                }
                continue;
            }
            if (!note())
                return result;
            const int error = MoveRegularFileErrno(source, target);
            if (error == EEXIST)
                continue;  // taken meanwhile: try the next name
            if (error == EISDIR || error == ESTALE) {
                result.error = "\"" + source + "\": it is no longer the file that was found";
                return result;
            }
            if (error != 0) {
                result.error = systemMessage(target, error);
                return result;
            }
            result.outcome = GatherOutcome::Moved;
            result.target = target;
            return result;
        }
        if (!note())
            return result;
        const CopyResult r = move ? MoveAcrossFileSystems(source, target) : CopyFileTo(source, target, false, batch);
        switch (r.status()) {
        case CopyStatus::TargetExists:
            // Across file systems an identical file there counts as done too.
            if (move && SameFileContent(source, target)) {
                result.outcome = GatherOutcome::AlreadyThere;
                result.target = target;
                return result;
            }
            continue;
        case CopyStatus::Done:
            result.outcome = move ? GatherOutcome::Moved : GatherOutcome::Copied;
            result.target = target;
            return result;
        case CopyStatus::Unchanged:
            result.outcome = GatherOutcome::AlreadyThere;
            result.target = target;
            return result;
        case CopyStatus::SourceMissing:
            result.error = systemMessage(source, ENOENT);
            return result;
        case CopyStatus::Failed:
            result.error = r.message();
            return result;
        }
    }
    // Reached after 9999 names, the last being "name (9999).jpg" for "name.jpg".
    result.error = "no free name for \"" + name + "\" in \"" + dir + "\"";
    return result;
}

} // namespace kalmora
