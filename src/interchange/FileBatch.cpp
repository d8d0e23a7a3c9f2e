#include "interchange/FileBatch.h"

#include "foundation/AtomicFile.h"
#include "foundation/BigIniFile.h"
#include "foundation/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {
namespace {

[[noreturn]] void fail(const std::string& target, int err)
{
    throw IniFileError("Cannot write \"" + target + "\": " + std::strerror(err));
}

[[noreturn]] void fail(const std::string& message) { throw IniFileError(message); }

} // namespace

FileBatch::FileBatch() = default;
FileBatch::~FileBatch() = default;  // each writer removes its unpublished temporary file

void FileBatch::add(const std::string& target, std::string_view data)
{
    // A folder or a device in the target's place is refused now, before any file is renamed.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && !S_ISREG(old.st_mode))
        fail(target, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    auto writer = std::make_unique<AtomicFileWriter>();
    if (const Outcome opened = writer->open(target); !opened)
        fail(opened.text());
    if (const Outcome written = writer->write(data); !written)
        fail(written.text());
    if (const Outcome closed = writer->closeUnflushed(); !closed)
        fail(closed.text());
    pending_.push_back({target, std::move(writer)});
}

void FileBatch::commit()
{
    // One flush per file system, before any rename: every renamed file is complete on disk.
    std::set<dev_t> flushed;
    for (const Pending& p : pending_) {
        const std::string& temp = p.writer->temporaryPath();
        struct stat st {};
        if (::stat(temp.c_str(), &st) != 0 || flushed.contains(st.st_dev))
            continue;
        const UniqueFd fd(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd || ::syncfs(fd.get()) != 0)
            fail(p.target, errno);
        flushed.insert(st.st_dev);
    }
    std::set<std::string> folders;
    for (size_t i = 0; i < pending_.size(); ++i) {
        AtomicFileWriter& writer = *pending_[i].writer;
        if (const Outcome published = writer.publish(ReplaceMode::Replace); !published) {
            // The later writers keep their temporary files until the destructor removes them.
            pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(i) + 1);
            fail(published.text());
        }
        folders.insert(writer.folder());
    }
    pending_.clear();
    for (const std::string& folder : folders)
        SyncFolder(folder);
}

} // namespace kalmora
