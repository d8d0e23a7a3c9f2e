#pragma once
// Moving a file to the desktop's trash, laid out as every Linux file manager reads it:
// the file goes to <trash>/files/<name> and a <trash>/info/<name>.trashinfo tells where it
// came from and when. The trash is the home trash ($XDG_DATA_HOME/Trash) when the file is
// on the home trash's file system, else the one at the top of the file's own volume
// (.Trash/<uid> when the administrator made it, else .Trash-<uid>). The file is only ever
// renamed: never copied across file systems, never put over another trashed file.

#include "tools/FileOps.h"

#include <string>

namespace kalmora {

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashFolder();

struct TrashOutcome {
    FileOpResult result;    // Done, SourceMissing or Failed with the reason
    std::string trashedAs;  // the file's path inside the trash when done
};

TrashOutcome MoveToTrash(const std::string& path);

// The name under which the n-th file called name is kept (n from 1): "a.jpg", "a.2.jpg", ...,
// shortened so that its .trashinfo name fits a file name.
std::string TrashName(const std::string& name, int n);
// The Path= value of a .trashinfo: the path with every byte outside the unreserved
// characters and '/' written as %XX.
std::string TrashInfoPath(const std::string& path);

} // namespace kalmora
