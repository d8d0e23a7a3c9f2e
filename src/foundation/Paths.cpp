/*
 * Splits and normalizes paths and tests for regular files, with a variant that keeps the last
 * folder open between calls.
 */
#include "foundation/Paths.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

PathParts SplitPath(std::string_view path)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.rfind('/');
#endif
    if (slash == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileExistsInFolders::~FileExistsInFolders()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

bool FileExistsInFolders::operator()(const std::string& path)
{
#ifdef O_PATH
    const size_t cut = path.rfind('/');
    if (cut != std::string::npos && cut + 1 < path.size()) {
        const std::string_view folder(path.data(), cut + 1);
        if (folder != folder_) {
            if (folderFd_ >= 0)
                ::close(folderFd_);
            // The folder is remembered even when opening it fails, so its other names go straight
            // to FileExists without another try.
            folder_ = folder;
            folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (folderFd_ >= 0) {
            struct stat st {};
            // For "/a/b.jpg" cut is 2, so only "b.jpg" is looked up, relative to the open folder.
            // Flags of 0 follow symbolic links, as stat does in FileExists.
            return ::fstatat(folderFd_, path.c_str() + cut + 1, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
    }
#endif
    return FileExists(path);
}

std::string AbsolutePath(std::string_view path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    if (ec)
        full = fs::path(path);
    std::string out = full.lexically_normal().string();
    // Normalizing "/a/b/." leaves "/a/b/", which becomes "/a/b" here; the size check keeps "/"
    // whole.
    while (out.size() > 1 && out.back() == char(fs::path::preferred_separator))
        out.pop_back();
    return out;
}

} // namespace kalmora
