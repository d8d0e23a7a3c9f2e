/*
 * Keeps picture signatures by path in memory and stores them in one binary file. The file holds
 * the magic, a count, the records and a checksum over all before it, with numbers in the machine's
 * own byte order. load replaces what is in memory, find and put work on memory alone, and save
 * writes everything anew if something has changed. A damaged file leaves the cache empty but
 * usable.
 */
#include "tools/SimilarCache.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

namespace {

// Ends with a newline and a NUL so that a text tool that rewrote the file is noticed.
constexpr char kMagic[8] = {'K', 'S', 'I', 'M', '0', '1', '\n', '\0'};
// The bytes of a record without its path, 292 in all: path length, file size, time, hash, width,
// height and grey picture. It must be kept in step with save and load.
constexpr size_t kRecordFixed = 4 + 8 + 8 + 8 + 4 + 4 + 256;
// A path longer than this is no path of ours: the file is damaged.
constexpr std::uint32_t kMaxPath = 1 << 16;

// FNV-1a over the whole body: a damaged byte anywhere is found before anything is used.
std::uint64_t checksum(const char* data, size_t size)
{
    std::uint64_t h = 14695981039346656037ull;
    // The cast matters where char is signed: a byte of 0xFF would otherwise be widened to 64 one
    // bits and change the sum.
    for (size_t i = 0; i < size; ++i)
        h = (h ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    return h;
}

template <typename T>
void append(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <typename T>
T take(const char*& at)
{
    T value;
    // Copied because paths of varying length leave the numbers unaligned. Nothing is checked here;
    // the caller makes sure that enough bytes are left.
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return value;
}

bool makeFolders(const std::string& folder)
{
    // Starts at 1 to pass over a leading slash. "/a/b" makes "/a", then "/a/b"; a folder that
    // exists already is no failure.
    for (size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/') {
            const std::string part = folder.substr(0, at);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

} // namespace

SimilarCache::SimilarCache(std::string file) : file_(std::move(file)) {}

std::string SimilarCache::defaultFile()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string root;
    // Only an absolute path is accepted; a relative one would make the cache's place depend on the
    // working directory.
    if (cache && cache[0] == '/') {
        root = cache;
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home && home[0] ? home : "/tmp") + "/.cache";
    }
    return root + "/kalmora/similar.cache";
}

bool SimilarCache::load()
{
    entries_.clear();
    changed_ = false;
    struct stat info {};
    Result<UniqueFd> opened = OpenRegularFileForReading(file_, &info);
    // Without a file the cache starts empty and changed_ stays false, so save writes nothing until
    // something is put in.
    if (!opened)
        return false;
    const UniqueFd fd = std::move(opened.value());
    std::string bytes(size_t(std::max<off_t>(info.st_size, 0)), '\0');
    size_t got = 0;
    // One read may deliver less than asked for. If the file has shrunk since its size was taken,
    // got stays short and the check below reports damage.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    const auto damaged = [this] {
        entries_.clear();
        changed_ = true;   // rewritten whole at the next save
        return false;
    };
    // The smallest valid file has 24 bytes: the magic, a count of 0 and the checksum.
    if (got != bytes.size() || bytes.size() < sizeof(kMagic) + 16 || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return damaged();
    const size_t bodyEnd = bytes.size() - 8;
    const char* at = bytes.data() + bodyEnd;
    if (take<std::uint64_t>(at) != checksum(bytes.data(), bodyEnd))
        return damaged();
    at = bytes.data() + sizeof(kMagic);
    const char* const end = bytes.data() + bodyEnd;
    const auto count = take<std::uint64_t>(at);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (size_t(end - at) < kRecordFixed)
            return damaged();
        const auto length = take<std::uint32_t>(at);
        // The length itself is already consumed, so 288 bytes plus the path must remain: 338 for a
        // path of 50 bytes.
        if (length > kMaxPath || size_t(end - at) < kRecordFixed - 4 + length)
            return damaged();
        std::string path(at, length);
        at += length;
        Entry entry;
        // Read in exactly the order in which save appends the fields.
        entry.bytes = take<std::int64_t>(at);
        entry.mtimeNs = take<std::int64_t>(at);
        entry.signature.hash = take<std::uint64_t>(at);
        const auto width = take<std::int32_t>(at);
        const auto height = take<std::int32_t>(at);
        entry.signature.shownSize = QSize(width, height);
        std::memcpy(entry.signature.grey.data(), at, entry.signature.grey.size());
        at += entry.signature.grey.size();
        entries_[std::move(path)] = entry;
    }
    // Bytes left over mean that the count does not fit the records.
    if (at != end)
        return damaged();
    return true;
}

const PictureSignature* SimilarCache::find(const std::string& path, std::int64_t bytes, std::int64_t mtimeNs) const
{
    const auto it = entries_.find(path);
    // A changed size or time makes the entry count as absent; put then overwrites it. The pointer
    // leads into entries_, so the signature should be copied before the cache is changed.
    if (it == entries_.end() || it->second.bytes != bytes || it->second.mtimeNs != mtimeNs)
        return nullptr;
    return &it->second.signature;
}

void SimilarCache::put(const std::string& path, std::int64_t bytes, std::int64_t mtimeNs, const PictureSignature& signature)
{
    entries_[path] = Entry{bytes, mtimeNs, signature};
    changed_ = true;
}

Outcome SimilarCache::save()
{
    if (!changed_)
        return {};
    const size_t slash = file_.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(file_.substr(0, slash)))
        return Outcome::failedErrno("Cannot write", file_, errno);
    std::string out(kMagic, sizeof(kMagic));
    // Reckons with 64 bytes per path; longer ones merely cost another allocation.
    out.reserve(out.size() + 8 + entries_.size() * (kRecordFixed + 64) + 8);
    append<std::uint64_t>(out, entries_.size());
    for (const auto& [path, entry] : entries_) {
        append<std::uint32_t>(out, std::uint32_t(path.size()));
        out += path;
        append<std::int64_t>(out, entry.bytes);
        append<std::int64_t>(out, entry.mtimeNs);
        append<std::uint64_t>(out, entry.signature.hash);
        append<std::int32_t>(out, entry.signature.shownSize.width());
        append<std::int32_t>(out, entry.signature.shownSize.height());
        out.append(reinterpret_cast<const char*>(entry.signature.grey.data()), entry.signature.grey.size());
    }
    // The checksum is computed before append adds to out, so it covers the magic, the count and
    // the records but not itself.
    append<std::uint64_t>(out, checksum(out.data(), out.size()));
    if (Outcome written = WriteFileAtomically(file_, out, ReplaceMode::Replace); !written)
        return written;
    // Cleared only after a successful write, so that a later save tries again after a failure.
    changed_ = false;
    return {};
}

} // namespace kalmora
