/*
 * Copies, moves and deletes single files and turns each outcome, errno values included, into a
 * status or a failure naming the file. Only the move decides much itself: it looks at source and
 * target first, tries a rename through rename_, and falls back to a copy between file systems when
 * the rename answers EXDEV. That fallback is handed remove_, the function remove() also uses, so
 * replacing it affects both.
 */
#include "tools/FileOps.h"

#include "foundation/FileUtils.h"

#include <cerrno>

#include <sys/stat.h>

namespace kalmora {

namespace {

FileOpResult failed(const char* doing, const std::string& file, int error)
{
    return Outcome::failedErrno(doing, file, error);
}
FileOpResult result(FileOpStatus status) { return status; }

} // namespace

std::string TargetPathIn(const std::string& folder, const std::string& source)
{
    return IncludeTrailingDelimiter(folder) + SplitPath(source).name;
}

FileOps::FileOps() : rename_(RenameNoReplaceErrno), remove_(RemoveFileErrno) {}

FileOpResult FileOps::copy(const std::string& source, const std::string& target, bool replace) const
{
    return CopyFileTo(source, target, replace);
}

FileOpResult FileOps::move(const std::string& source, const std::string& target) const
{
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return IsMissingFileError(errno) ? result(FileOpStatus::SourceMissing) : failed("Cannot move", source, errno);
    // A picture replaced by a folder since it was listed is not moved as a whole folder.
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return Outcome::failed("Cannot move", source,
                               S_ISDIR(info.st_mode) ? "a folder is there now, not the listed file"
                                                     : "it is not a regular file");
    struct stat targetInfo {};
    if (::lstat(target.c_str(), &targetInfo) == 0) {
        // Same device and inode means both paths already lead to one file, such as a move onto
        // itself or onto another hard link of it.
        if (targetInfo.st_dev == info.st_dev && targetInfo.st_ino == info.st_ino)
            return result(FileOpStatus::Unchanged);
        return result(FileOpStatus::TargetExists);
    }
    SweepStaleTemporaryFiles(SplitPath(target).folder);
    const int rc = MoveRegularFileErrno(source, target, rename_);
    if (rc == 0)
        return result(FileOpStatus::Done);
    // The target can appear after the lstat above, so the rename's own refusal gives the same
    // answer as the early check.
    if (rc == EEXIST || rc == ENOTEMPTY)
        return result(FileOpStatus::TargetExists);
    if (rc == EISDIR || rc == ESTALE)
        return Outcome::failed("Cannot move", source, "it is no longer the listed file", rc);
    if (rc == EXDEV)
        return MoveAcrossFileSystems(source, target, remove_);
    // A missing-file error may also mean the target's folder is gone, so the source is looked at
    // again before it is called missing. The message uses rc, since this lstat may have changed
    // errno.
    return IsMissingFileError(rc) && ::lstat(source.c_str(), &info) != 0 ? result(FileOpStatus::SourceMissing)
                                                                           : failed("Cannot move", source, rc);
}

FileOpResult FileOps::remove(const std::string& path) const
{
    const int error = remove_(path);
    if (error == 0)
        return result(FileOpStatus::Done);
    return IsMissingFileError(error) ? result(FileOpStatus::SourceMissing) : failed("Cannot delete", path, error);
}

} // namespace kalmora
