#include "foundation/FileCopy.h"

#include "foundation/FileDescriptor.h"
#include "foundation/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

CopyResult failed(const std::string& file, int error) { return Outcome::failedErrno("Cannot copy", file, error); }
// A failure a lower layer told in a sentence of its own.
CopyResult failed(const std::string& file, const std::string& message) { return Outcome::failedWith(message, file); }
CopyResult result(CopyStatus status) { return status; }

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
    std::vector<char> bufferA(size_t(1) << 18), bufferB(size_t(1) << 18);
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
    const Result<UniqueFd> other = OpenRegularFileForReading(target, &info);
    return other && info.st_size == sourceInfo.st_size && sameContent(source, other.value().get());
}

// Copies the whole open source into out, in the kernel where it can (no trip through
// our memory), else through a buffer; returns the bytes copied or -1 with errno set.
off_t copyData(int in, int out)
{
    if (::lseek(in, 0, SEEK_SET) != 0)
        return -1;
    off_t total = 0;
#ifdef __linux__
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0)
            return total;
        if (errno == EINTR)
            continue;
        // Kernels or file systems without it: the buffered way from where we are.
        if (total != 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return -1;
        break;
    }
#endif
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t n = readFull(in, buffer.data(), buffer.size());
        if (n < 0)
            return -1;
        if (n == 0)
            return total;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            done += w;
        }
        total += n;
    }
}

// Writes the open source into the writer's temporary file: same bytes, size checked,
// mode and modification time kept.
CopyResult writeCopy(int source, const struct stat& sourceInfo, const std::string& target, AtomicFileWriter& writer,
                     bool removeStale = true)
{
    if (const auto opened = writer.open(target, removeStale); !opened)
        return failed(target, opened.text());
    const off_t written = copyData(source, writer.fd());
    if (written < 0)
        return failed(target, errno);
    // A file that changed size while we read it is no copy.
    struct stat outInfo {};
    if (::fstat(writer.fd(), &outInfo) != 0)
        return failed(target, errno);
    if (written != sourceInfo.st_size || outInfo.st_size != sourceInfo.st_size)
        return failed(target, EIO);
    (void)::fchmod(writer.fd(), sourceInfo.st_mode & 07777);
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (::futimens(writer.fd(), times) != 0)
        return failed(target, errno);
    return result(CopyStatus::Done);
}

// After a failed no-replace commit: someone put a file there since we looked.
CopyResult commitFailure(const std::string& target, bool replace, const std::string& error)
{
    struct stat now {};
    if (!replace && ::lstat(target.c_str(), &now) == 0)
        return result(CopyStatus::TargetExists);
    return failed(target, error);
}

} // namespace

int RemoveFileErrno(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int MoveRegularFileErrno(const std::string& source, const std::string& target,
                         const std::function<int(const std::string&, const std::string&)>& rename)
{
    // Held across the rename: what went is compared with what was looked at, so a
    // picture swapped for a folder (or another file) meanwhile is not moved in its place.
    const UniqueFd held(::open(source.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat before {};
    if (!held || ::fstat(held.get(), &before) != 0)
        return errno;
    if (!S_ISREG(before.st_mode) && !S_ISLNK(before.st_mode))  // a link moves as itself
        return EISDIR;
    if (const int error = rename(source, target))
        return error;
    struct stat after {};
    if (::lstat(target.c_str(), &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino)
        return 0;
    // Something else went: put it back where it was, never over anything.
    (void)RenameNoReplaceErrno(target, source);
    return ESTALE;
}

bool SameFileContent(const std::string& a, const std::string& b)
{
    struct stat ia {}, ib {};
    const Result<UniqueFd> fa = OpenRegularFileForReading(a, &ia);
    const Result<UniqueFd> fb = OpenRegularFileForReading(b, &ib);
    return fa && fb && ia.st_size == ib.st_size && sameContent(fa.value().get(), fb.value().get());
}

struct CopyBatch::Staged {
    std::string source, target;
    bool replace = false;
    dev_t device = 0;
    std::int64_t size = 0;
    AtomicFileWriter writer;
};

CopyResult CopyFileTo(const std::string& source, const std::string& target, bool replace, CopyBatch* batch)
{
    // Also when the copy turns out not to be needed: what a killed run left goes.
    SweepStaleTemporaryFiles(SplitPath(target).folder);
    struct stat info {};
    Result<UniqueFd> opened = OpenRegularFileForReading(source, &info);
    if (!opened) {
        const int error = opened.outcome().errorNumber();
        return IsMissingFileError(error) ? result(CopyStatus::SourceMissing) : failed(source, error);
    }
    const UniqueFd in = std::move(opened.value());

    struct stat targetInfo {};
    if (::stat(target.c_str(), &targetInfo) == 0) {
        if (targetInfo.st_dev == info.st_dev && targetInfo.st_ino == info.st_ino)
            return result(CopyStatus::Unchanged);
        if (!S_ISREG(targetInfo.st_mode))
            return failed(target, S_ISDIR(targetInfo.st_mode) ? EISDIR : EEXIST);
        if (identicalFile(in.get(), info, target))
            return result(CopyStatus::Unchanged);
        if (!replace)
            return result(CopyStatus::TargetExists);
    } else if (!IsMissingFileError(errno)) {
        return failed(target, errno);
    }

    if (!batch) {
        AtomicFileWriter writer;
        const CopyResult written = writeCopy(in.get(), info, target, writer);
        if (written.status() != CopyStatus::Done)
            return written;
        if (const auto committed = writer.commit(replace ? ReplaceMode::Replace : ReplaceMode::NoReplace); !committed)
            return commitFailure(target, replace, committed.text());
        return written;
    }

    // A name already promised to another copy of this batch is taken, unless that copy
    // carries the same bytes.
    if (const CopyBatch::Staged* other = batch->stagedAt(target)) {
        if (other->source == source || (other->size == info.st_size && SameFileContent(other->source, source)))
            return result(CopyStatus::Unchanged);
        return replace ? failed(target, EBUSY) : result(CopyStatus::TargetExists);
    }
    auto staged = std::make_unique<CopyBatch::Staged>();
    // Stale temporary files are swept per folder when the batch commits.
    const CopyResult written = writeCopy(in.get(), info, target, staged->writer, false);
    if (written.status() != CopyStatus::Done)
        return written;
    struct stat tempInfo {};
    staged->device = ::fstat(staged->writer.fd(), &tempInfo) == 0 ? tempInfo.st_dev : 0;
    staged->source = source;
    staged->target = target;
    staged->replace = replace;
    staged->size = info.st_size;
    batch->bytes_ += info.st_size;
    batch->staged_.push_back(std::move(staged));
    return written;
}

CopyResult MoveAcrossFileSystems(const std::string& source, const std::string& target,
                                 const std::function<int(const std::string&)>& remove)
{
    const CopyResult copied = CopyFileTo(source, target, false);
    if (copied.status() != CopyStatus::Done)
        return copied.status() == CopyStatus::Unchanged ? result(CopyStatus::TargetExists) : copied;
    if (!SameFileContent(source, target)) {
        ::unlink(target.c_str());
        return failed(target, "the copy differs from the source; the source was kept");
    }
    if (const int error = remove(source)) {
        // The source stays; take the copy back so the move leaves no second file.
        ::unlink(target.c_str());
        return Outcome::failedErrno("Cannot remove", source, error);
    }
    SyncFolder(SplitPath(source).folder);
    return result(CopyStatus::Done);
}

CopyBatch::CopyBatch(size_t maxFiles, std::int64_t maxBytes) : maxFiles_(maxFiles), maxBytes_(maxBytes)
{
    // Each staged copy holds a descriptor: leave most of the process's share to others.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        maxFiles_ = std::max<size_t>(1, std::min<size_t>(maxFiles_, size_t(limit.rlim_cur / 4)));
}

CopyBatch::~CopyBatch() = default;  // each writer removes its uncommitted temporary file

bool CopyBatch::full() const { return staged_.size() >= maxFiles_ || bytes_ >= maxBytes_; }

const CopyBatch::Staged* CopyBatch::stagedAt(const std::string& target) const
{
    for (const auto& staged : staged_)
        if (staged->target == target)
            return staged.get();
    return nullptr;
}

std::vector<CopyBatch::Committed> CopyBatch::commit()
{
    // The data first, all of it in one flush per file system; a failed flush fails the
    // whole batch rather than put a file in place that may not be on disk.
    int flushError = 0;
#ifdef __linux__
    std::set<dev_t> flushed;
    for (const auto& staged : staged_)
        if (flushed.insert(staged->device).second && ::syncfs(staged->writer.fd()) != 0)
            flushError = errno;
#else
    for (const auto& staged : staged_)
        if (::fsync(staged->writer.fd()) != 0)
            flushError = errno;
#endif
    std::map<std::string, std::vector<std::string>> namesIn;  // by folder
    for (const auto& staged : staged_) {
        PathParts parts = SplitPath(staged->target);
        namesIn[parts.folder].push_back(std::move(parts.name));
    }
    for (const auto& [folder, names] : namesIn)
        SweepStaleTemporaryFiles(folder);

    std::vector<Committed> outcomes;
    for (auto& staged : staged_) {
        Committed outcome{staged->source, staged->target, result(CopyStatus::Done)};
        if (flushError) {
            staged->writer.discard();
            outcome.result = failed(staged->target, flushError);
        } else if (const auto committed = staged->writer.commit(
                       staged->replace ? ReplaceMode::Replace : ReplaceMode::NoReplace, AtomicFileWriter::Flush::ByCaller);
                   !committed) {
            outcome.result = commitFailure(staged->target, staged->replace, committed.text());
        }
        outcomes.push_back(std::move(outcome));
    }
    for (const auto& [folder, names] : namesIn)
        SyncFolder(folder);
    staged_.clear();
    bytes_ = 0;
    return outcomes;
}

} // namespace kalmora
