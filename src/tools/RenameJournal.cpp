/*
 * Writes a log of renames to disk and plays it backward to undo them. A run calls record() before
 * each rename, failed() right after one that did not happen, and finish() at the end; fd_ is open
 * only between the first record and the finish. ReadRenameJournal turns the bytes back into a list
 * of moves, dropping the failed ones. UndoLastRename walks that list from its end, lets the tags
 * follow, then deletes the journal or rewrites it with the moves that are left.
 */
#include "tools/RenameJournal.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "tags/TagRegistry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

// Paths may hold any byte but NUL, so NUL ends each field.
constexpr std::string_view kHeader = "KalmoraRenameJournal 1\n";
// Each record starts with one of these bytes. A rename of /p/a to /p/b is R, /p/a, NUL, /p/b, NUL,
// 11 bytes in all; F and E stand alone without fields.
constexpr char kRename = 'R', kFailed = 'F', kEnd = 'E';

std::string renameRecord(const PathMove& move)
{
    std::string r(1, kRename);
    r += move.first;
    r += '\0';
    r += move.second;
    r += '\0';
    return r;
}

// Looks at the entry itself without following a link, so a symbolic link whose target is gone
// still counts as existing.
bool entryExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string StateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // Only an absolute path is accepted; a relative one would make the journal's place depend on
    // the working directory.
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : "") + "/.local/state";
    }
    // Both branches leave at least one character in folder, which back() needs.
    if (folder.back() != '/')
        folder += '/';
    return folder + "Kalmora/";
}

std::string RenameJournalFile() { return StateFolder() + "LastRename.journal"; }

RenameJournal::RenameJournal(std::string file) : file_(std::move(file)) {}

// Closes without writing the end mark, so a journal dropped before finish() reads as cut short.
RenameJournal::~RenameJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Outcome RenameJournal::prepare()
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(file_).parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Outcome::failed("Cannot create", folder.string(), ec.message(), ec.value());
    // An existing journal must itself be writable; without one, the folder must allow a file to be
    // made.
    const bool exists = ::access(file_.c_str(), F_OK) == 0;
    if (::access(exists ? file_.c_str() : folder.c_str(), W_OK) != 0)
        return Outcome::failedErrno("Cannot write", file_, errno);
    return {};
}

Outcome RenameJournal::begin()
{
    if (Outcome ready = prepare(); !ready)
        return ready;
    if (fd_ >= 0)
        ::close(fd_);
    // O_TRUNC drops the last run's records, so from here on that run can no longer be undone. Mode
    // 0600 keeps the listed paths to the user alone.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return Outcome::failedErrno("Cannot write", file_, errno);
    // The header has to come first, as the reader refuses a file that does not start with it.
    if (Outcome written = append(std::string(kHeader)); !written)
        return written;
    (void)::fdatasync(fd_);
    return {};
}

Outcome RenameJournal::append(const std::string& bytes)
{
    if (fd_ < 0)
        return Outcome::failedWith("The undo journal is not open", file_);
    // Straight to the system, unbuffered: what is written here outlives a crash of the
    // program. A sync per rename would cost more than the rename itself.
    if (const int err = WriteAll(fd_, bytes))
        return Outcome::failedErrno("Cannot write", file_, err);
    return {};
}

// When this fails the pair may not be in the file, so the caller must not go on with the rename.
Outcome RenameJournal::record(const std::string& from, const std::string& to)
{
    // fd_ is negative again after finish(), so a later record starts a new journal and replaces
    // the finished one.
    if (fd_ < 0)
        if (Outcome started = begin(); !started)
            return started;
    return append(renameRecord({from, to}));
}

// The mark cancels the latest rename still standing in the journal, so it may be called only once
// per record and before the next one. A second call would cancel a rename that did happen.
void RenameJournal::failed()
{
    if (fd_ < 0)
        return;
    (void)append(std::string(1, kFailed));
}

void RenameJournal::finish()
{
    if (fd_ < 0)
        return;
    (void)append(std::string(1, kEnd));
    (void)::fdatasync(fd_);
    ::close(fd_);
    fd_ = -1;
}

namespace {

// A path field of a record is at most this long (PATH_MAX); a longer one is damage.
constexpr size_t kMaxJournalField = 4096;

// A journal read in pieces, never held whole.
class JournalReader {
public:
    explicit JournalReader(int fd) : fd_(fd) {}

    bool byte(char& c)
    {
        if (at_ == end_ && !fill())
            return false;
        c = buffer_[at_++];
        return true;
    }
    // The bytes up to the next NUL (which is passed over); false when the file or the
    // limit ends first.
    bool field(std::string& out)
    {
        // A field may cross the end of the buffer, so it is gathered piece by piece until the NUL
        // turns up.
        out.clear();
        for (;;) {
            if (at_ == end_ && !fill())
                return false;
            const char* from = buffer_ + at_;
            const auto* nul = static_cast<const char*>(std::memchr(from, '\0', end_ - at_));
            const size_t n = nul ? size_t(nul - from) : end_ - at_;
            // Checked before appending, so out never grows past the limit; a field of exactly 4096
            // bytes still passes.
            if (out.size() + n > kMaxJournalField)
                return false;
            out.append(from, n);
            at_ += n;
            if (nul) {
                ++at_;
                return true;
            }
        }
    }
    int error() const { return error_; }

private:
    // Overwrites the buffer, so it may be called only once at_ has reached end_. False means end
    // of file or a read error; error() tells them apart.
    bool fill()
    {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error_ = errno;
            at_ = 0;
            end_ = n > 0 ? size_t(n) : 0;
            return n > 0;
        }
    }

    int fd_;
    char buffer_[1 << 16];
    size_t at_ = 0, end_ = 0;
    int error_ = 0;
};

} // namespace

Result<JournalContents> ReadRenameJournal(const std::string& file)
{
    JournalContents contents;
    struct stat info {};
    Result<UniqueFd> opened = OpenRegularFileForReading(file, &info);
    if (!opened)
        return opened.outcome();
    const UniqueFd fd = std::move(opened.value());
    // Undoing renames what a journal names: only one this user's Kalmora wrote is followed.
    if (info.st_uid != ::geteuid())
        return Outcome::failedWith("\"" + file + "\" is no rename journal of this user's; it is left as it is", file);
    JournalReader reader(fd.get());
    std::string header;
    char c;
    while (header.size() < kHeader.size() && reader.byte(c))
        header.push_back(c);
    // A file shorter than the header, even an empty one, fails here too. A read error skips this
    // test and the loop, and is reported below with its errno.
    if (reader.error() == 0 && header != kHeader)
        return Outcome::failedWith("\"" + file + "\" is no rename journal", file);
    // A record cut by a crash ends the journal; what came before it stands.
    std::string from, to;
    while (reader.error() == 0 && reader.byte(c)) {
        if (c == kRename) {
            if (!reader.field(from) || !reader.field(to))
                break;
            contents.moves.emplace_back(std::move(from), std::move(to));
        } else if (c == kFailed) {
            // F takes back the move before it: records 1, 2, F, 3 leave moves 1 and 3.
            if (!contents.moves.empty())
                contents.moves.pop_back();
        } else if (c == kEnd) {
            contents.finished = true;
        } else {
            break;
        }
    }
    if (reader.error() != 0)
        return Outcome::failedErrno("Cannot read", file, reader.error());
    return contents;
}

UndoReport UndoLastRename(const std::string& file)
{
    UndoReport report;
    Result<JournalContents> read = ReadRenameJournal(file);
    if (!read) {
        // No journal at all is nothing to undo, and nothing to report.
        if (!IsMissingFileError(read.outcome().errorNumber()))
            report.problems.push_back(read.outcome().text());
        return report;
    }
    const JournalContents& contents = read.value();
    report.hadJournal = true;
    report.cutShort = !contents.finished;

    std::vector<PathMove> left;  // newest first while collecting
    // Newest first, because a later rename may have taken a name an earlier one freed. After b to
    // c and then a to b, b must go back to a before c can go back to b.
    for (auto it = contents.moves.rbegin(); it != contents.moves.rend(); ++it) {
        const auto& [oldPath, newPath] = *it;
        // With the new name absent and the old one present there is nothing to do. With both
        // absent the loss is reported once and the move is not kept for another try.
        if (!entryExists(newPath)) {
            // Cut short before this rename happened: nothing to undo. Otherwise it went.
            if (!entryExists(oldPath))
                report.problems.push_back("\"" + newPath + "\" is gone; it cannot be renamed back to \"" + oldPath + "\"");
            continue;
        }
        // Fails when something has taken the old name since; the move then goes into left.
        const Outcome renamed = RenameNoReplace(newPath, oldPath);
        if (renamed) {
            report.undone.push_back(*it);
            continue;
        }
        report.problems.push_back("Could not rename \"" + newPath + "\" back to \"" + oldPath + "\": " + renamed.text());
        left.push_back(*it);
    }

    if (!report.undone.empty()) {
        std::vector<PathMove> back;
        // The tags now travel from new to old, so each pair is turned round.
        for (const auto& [oldPath, newPath] : report.undone)
            back.emplace_back(newPath, oldPath);
        if (const Outcome followed = MoveTaggedPaths(back); !followed)
            report.problems.push_back("The tags could not follow the old names: " + followed.text());
    }
    if (left.empty()) {
        ::unlink(file.c_str());
        return report;
    }
    std::string journal(kHeader);
    // left was gathered newest first; reversing it restores the order of the run, which the next
    // undo relies on.
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        journal += renameRecord(*it);
    // The rewritten journal is complete in itself, so a second undo does not report it as cut
    // short, even if the first did.
    journal += kEnd;
    if (const Outcome written = WriteFileAtomically(file, journal, ReplaceMode::Replace); !written)
        report.problems.push_back(written.text());
    return report;
}

} // namespace kalmora
