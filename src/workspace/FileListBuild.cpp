/*
 * Turns single paths into list rows and a folder into a list of picture paths. The tag lookup is
 * loaded first and passed to each row made; makeFileRow checks the disk, then leaves the row
 * itself to makeListedRow. Failures to read the registry or a folder come back as an Outcome
 * inside the Result.
 */
#include "workspace/FileListBuild.h"

#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "pictures/FileTypes.h"

#include <cerrno>
#include <dirent.h>

namespace kalmora {

Result<TagLookup> loadTagLookup()
{
    try {
        TBigIniFile store(TagRegistryFile());
        std::vector<std::string> registry;
        store.ReadList("TagRegistry", registry, "");
        return TagLookup(store, registry);
    } catch (const IniFileError& e) {
        // Only IniFileError becomes a failed result here; other exceptions pass on to the caller.
        return Outcome::failedWith(e.what(), TagRegistryFile());
    }
}

std::optional<FileRow> makeFileRow(const std::string& path, int icon, const TagLookup& tags, FileExistsInFolders* exists)
{
    if (!(exists ? (*exists)(path) : FileExists(path)))
        return std::nullopt;
    return makeListedRow(path, icon, tags);
}

FileRow makeListedRow(const std::string& path, int icon, const TagLookup& tags)
{
    const size_t slash = path.find_last_of('/');
    FileRow row;
    // The folder keeps its trailing slash: "/a/b.jpg" gives "/a/" and "b.jpg", while a bare
    // "b.jpg" gets an empty folder.
    row.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    row.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    row.type = FileTypeDescription(ExtractFileExt(row.fileName));
    row.tags = tags.TagsOfFile(path);
    row.icon = icon;
    return row;
}

Result<std::vector<std::string>> listFolderPictures(const std::string& folder, const WalkWatch* watch)
{
    // The finder counts an unreadable folder as an empty one; the user is to hear of it.
    // Only opened, not read: on a network drive a read can cost the whole listing twice.
    DIR* probe = ::opendir(folder.c_str());
    if (!probe)
        return Outcome::failedErrno("Cannot read", folder, errno);
    ::closedir(probe);
    std::vector<std::string> files;
    const bool listed = watch ? FindFiles(folder, files, PictureFilter, false, *watch)
                              : FindFiles(folder, files, PictureFilter, false);
    // A folder that opened can still fail to list; the paths gathered so far are then dropped.
    if (!listed)
        return Outcome::failed("Cannot read", folder, "the folder could not be listed");
    return files;
}

} // namespace kalmora
