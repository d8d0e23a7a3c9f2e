/*
 * Stores records in a file as a kind byte, a count byte and NUL-ended fields, and reads them back
 * after the writing process has gone. JournalWriter::open() creates and locks the file and writes
 * the header; append() refuses to work before that and hands each later record over in one
 * WriteAll call. LeftJournal::take() tries for the same lock, which fails while the writer holds
 * it, then reads until the first record that is not whole. Both classes unlink the file before
 * closing it, so the name is gone before the lock is released.
 */
#include "foundation/Journal.h"

#include "foundation/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace kalmora {

namespace {

// A field longer than this is no field of ours: the journal is damaged from there on.
constexpr size_t kMaxField = size_t(1) << 20;
// The count is stored in a single byte, so encode() writes at most 255 fields and leaves out the
// rest.
constexpr size_t kMaxFields = 255;

// Kind 'M' with the fields "a" and "bc" becomes M, 2, a, NUL, b, c, NUL: seven bytes. A NUL inside
// a field would end it early and shift everything read after it.
std::string encode(const JournalRecord& record)
{
    std::string bytes;
    bytes.push_back(record.kind);
    bytes.push_back(char(std::min(record.fields.size(), kMaxFields)));
    for (size_t i = 0; i < record.fields.size() && i < kMaxFields; ++i) {
        bytes += record.fields[i];
        bytes.push_back('\0');
    }
    return bytes;
}

// Reads the records one by one through a fixed buffer, never the whole file at once.
class RecordReader {
public:
    explicit RecordReader(int fd) : fd_(fd) {}

    bool next(JournalRecord& record)
    {
        int kind = get(), count = get();
        if (kind < 0 || count < 0)
            return false;
        record.kind = char(kind);
        // take() moves each finished record away, so the fields are built anew from the count.
        record.fields.assign(size_t(count), std::string());
        for (std::string& field : record.fields) {
            for (int c = get();; c = get()) {
                if (c < 0 || field.size() > kMaxField)
                    return false;  // cut by a kill, or not ours
                if (c == 0)
                    break;
                field.push_back(char(c));
            }
        }
        return true;
    }

private:
    int get()
    {
        if (pos_ == end_) {
            ssize_t n;
            do
                n = ::read(fd_, buffer_, sizeof buffer_);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return -1;
            pos_ = 0;
            end_ = size_t(n);
        }
        // The cast keeps byte 0xFF at 255; as a signed char it would come out as -1 and look like
        // the end of the file.
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    int fd_;
    char buffer_[65536];
    size_t pos_ = 0, end_ = 0;
};

} // namespace

std::string JournalFolder() { return IncludeTrailingDelimiter(GetSpecialFolder("AppData")) + "Kalmora/Journals/"; }

std::string UniqueJournalName(std::string_view prefix, std::string_view suffix)
{
    // The process id separates runs alive at the same time; the random part separates names within
    // one process and runs that get a reused id.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000) + "." +
           std::string(suffix);
}

JournalWriter::~JournalWriter() = default;

Outcome JournalWriter::open(const std::string& path, const JournalRecord& header)
{
    path_ = path;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Outcome::failed("Cannot create", folder.string(), ec.message(), ec.value());
    // O_CLOEXEC matters for the lock: it belongs to the open file, so a descriptor inherited by a
    // started program would keep it held after our end.
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_)
        return Outcome::failedErrno("Cannot write", path, errno);
    // Held for our life: a run that finds the journal unlocked knows we are gone.
    (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
    return append(header);
}

Outcome JournalWriter::append(const JournalRecord& record)
{
    if (!fd_)
        return Outcome::failedWith("The journal \"" + path_ + "\" is not open", path_);
    const std::string bytes = encode(record);
    if (const int err = WriteAll(fd_.get(), bytes))
        return Outcome::failedErrno("Cannot write", path_, err);
    return {};
}

void JournalWriter::sync()
{
    if (fd_)
        (void)::fdatasync(fd_.get());
}

void JournalWriter::remove()
{
    // Closing first would let another run lock and take over a journal whose work is already done.
    if (!path_.empty())
        (void)::unlink(path_.c_str());
    fd_.reset();
    path_.clear();
}

Outcome LeftJournal::take(const std::string& path, char kind)
{
    fd_.reset();
    records_.clear();
    path_ = path;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the fstat
    // check below then turns it away. Whatever keeps the file from opening counts as nothing to
    // take.
    fd_.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd_)
        return {};
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd_.reset();
        return Outcome::failedWith("\"" + path + "\" is not a journal", path);
    }
    // Its writer still runs, or another run is finishing it.
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        fd_.reset();
        return {};
    }
    RecordReader reader(fd_.get());
    JournalRecord record;
    while (reader.next(record))
        records_.push_back(std::move(record));
    if (records_.empty()) {
        // Its writer died before the first record was whole: nothing was done yet.
        (void)::unlink(path.c_str());
        fd_.reset();
        return {};
    }
    // Only the header is checked against the kind. On a mismatch the file stays on disk.
    if (records_.front().kind != kind) {
        records_.clear();
        fd_.reset();
        return Outcome::failedWith("\"" + path + "\" is not a journal of ours", path);
    }
    return {};
}

void LeftJournal::remove()
{
    // Without the lock the file may belong to a writer still at work, so it is left alone.
    if (fd_)
        (void)::unlink(path_.c_str());
    fd_.reset();
    records_.clear();
}

std::vector<std::string> JournalsIn(const std::string& folder, std::string_view suffix)
{
    std::vector<std::string> paths;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return paths;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix && name.front() != '.')
            paths.push_back(IncludeTrailingDelimiter(folder) + std::string(name));
    }
    ::closedir(dir);
    // readdir gives entries in no fixed order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace kalmora
