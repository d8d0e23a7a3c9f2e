#pragma once
// Making FileList rows from paths: the existing regular files, their type text and
// their tags from the tag registry, read once per list.

#include "foundation/FileUtils.h"
#include "foundation/Outcome.h"
#include "foundation/Paths.h"
#include "workspace/FileList.h"
#include "tags/TagRegistry.h"

#include <optional>
#include <string>

namespace kalmora {

// The tag lookup of the registry file, or why it cannot be read (the caller then goes on
// with an empty lookup: every row without tags).
Result<TagLookup> loadTagLookup();

// The row of a path that names a regular file; nothing for anything else. exists: kept
// across many paths, it looks each folder up once for the names in it that follow each other.
std::optional<FileRow> makeFileRow(const std::string& path, int icon, const TagLookup& tags,
                                   FileExistsInFolders* exists = nullptr);

// The row of a path known to name a regular file (a folder listing said so): no look at the disk.
FileRow makeListedRow(const std::string& path, int icon, const TagLookup& tags);

// The supported pictures of a folder (not its subfolders), or the failure on the folder with
// the system's reason when it cannot be read: missing, not a folder, or not ours to read; an
// empty folder is no error. A watch sees the walk as it goes.
Result<std::vector<std::string>> listFolderPictures(const std::string& folder, const WalkWatch* watch = nullptr);

} // namespace kalmora
