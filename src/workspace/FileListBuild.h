#pragma once
// Making FileList rows from paths: the existing regular files, their type text and
// their tags from the tag registry, read once per list.

#include "foundation/FileUtils.h"
#include "workspace/FileList.h"
#include "tags/TagRegistry.h"

#include <optional>
#include <string>

namespace kalmora {

// The tag lookup of the registry file; an empty lookup (every row without tags) when
// the file cannot be read, with the reason in error.
TagLookup loadTagLookup(std::string* error = nullptr);

// The row of a path that names a regular file; nothing for anything else.
std::optional<FileRow> makeFileRow(const std::string& path, int icon, const TagLookup& tags);

// The row of a path known to name a regular file (a folder listing said so): no look at the disk.
FileRow makeListedRow(const std::string& path, int icon, const TagLookup& tags);

// Appends the supported pictures of a folder (not its subfolders) to files. False with
// the system's reason in error when the folder cannot be read: missing, not a folder,
// or not ours to read; an empty folder is no error. A watch sees the walk as it goes.
bool listFolderPictures(const std::string& folder, std::vector<std::string>& files, std::string* error = nullptr,
                        const WalkWatch* watch = nullptr);

} // namespace kalmora
