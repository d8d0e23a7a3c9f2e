#include "interchange/FileBatch.h"

#include "foundation/BigIniFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kalmora {
namespace {

[[noreturn]] void fail(const std::string& target, int err)
{
    throw IniFileError("Cannot write \"" + target + "\": " + std::system_category().message(err));
}

std::string randomLetters()
{
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'x');
    for (char& c : s)
        c = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// A symbolic link stays a link: the file it points at is the one replaced.
std::string resolvedTarget(const std::string& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(target.c_str(), nullptr)) {
            std::string r = resolved;
            std::free(resolved);
            return r;
        }
    }
    return target;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t w = ::write(fd, data.data(), data.size());
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return false;
        data.remove_prefix(size_t(w));
    }
    return true;
}

} // namespace

FileBatch::~FileBatch()
{
    for (const Pending& p : pending_)
        ::unlink(p.temp.c_str());
}

void FileBatch::add(const std::string& requested, std::string_view data)
{
    const std::string target = resolvedTarget(requested);
    const std::string folder = folderOf(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode))
        fail(requested, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name.substr(0, 200) + "." + randomLetters() + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            fail(requested, errno);
    }
    if (fd < 0)
        fail(requested, EEXIST);
    if (hadFile)
        (void)::fchmod(fd, old.st_mode & 07777);  // the replaced file's permissions stay
    const bool written = writeAll(fd, data);
    const int err = errno;
    if (::close(fd) != 0 || !written) {
        const int reason = written ? errno : err;
        ::unlink(temp.c_str());
        fail(requested, reason);
    }
    pending_.push_back({target, temp});
}

void FileBatch::commit()
{
    // One flush per file system, before any rename: every renamed file is complete on disk.
    std::set<dev_t> flushed;
    for (const Pending& p : pending_) {
        struct stat st {};
        if (::stat(p.temp.c_str(), &st) != 0 || flushed.contains(st.st_dev))
            continue;
        const int fd = ::open(p.temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) {
            const int err = errno;
            if (fd >= 0)
                ::close(fd);
            fail(p.target, err);
        }
        ::close(fd);
        flushed.insert(st.st_dev);
    }
    std::set<std::string> folders;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        if (::rename(p.temp.c_str(), p.target.c_str()) != 0) {
            const int err = errno;
            const std::string target = p.target;
            // The destructor removes this and the later temporaries.
            pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(i));
            fail(target, err);
        }
        folders.insert(folderOf(p.target));
    }
    pending_.clear();
    // Make the renames themselves durable; the data is safe either way.
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace kalmora
