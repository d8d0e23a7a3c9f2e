#pragma once
// Plain path helpers without the GUI toolkit. Paths are bytes with the platform's
// separators ('/'; on Windows '\\' as well).

#include <string>
#include <string_view>

namespace kalmora {

struct PathParts {
    std::string folder;  // up to and including the last separator; empty when there is none
    std::string name;    // what follows it
};
// "/a/b.jpg" -> {"/a/", "b.jpg"}; "b.jpg" -> {"", "b.jpg"}; "/a/" -> {"/a/", ""}.
PathParts SplitPath(std::string_view path);

// True when `path` names a regular file, symbolic links followed; folders, pipes,
// devices, sockets and broken links do not count.
bool FileExists(const std::string& path);

// FileExists over many paths: the names of one folder that follow each other cost one
// lookup of the folder, not a walk of the whole path each (most of what a long list takes).
class FileExistsInFolders {
public:
    FileExistsInFolders() = default;
    ~FileExistsInFolders();
    FileExistsInFolders(const FileExistsInFolders&) = delete;
    FileExistsInFolders& operator=(const FileExistsInFolders&) = delete;
    bool operator()(const std::string& path);

private:
    std::string folder_;
    int folderFd_ = -1;
};

// The path made full against the current working folder, "." and ".." taken out by
// name (no link is followed) and without a trailing separator (but for the root).
std::string AbsolutePath(std::string_view path);

} // namespace kalmora
