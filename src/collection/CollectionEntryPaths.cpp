/*
 * Turns picture paths into the entry text a collection stores, and entry text back into full
 * paths. relativeEntry writes the steps from the collection's folder to the picture, and
 * resolveEntry joins an entry to that folder and folds out "." and "..". Both use drivePart to
 * split off the part that ".." cannot climb above, then compare or rebuild the folder names behind
 * it. The one direct look at the disk is an lstat in resolveEntry, which settles how backslashes
 * are read off Windows.
 */
#include "collection/CollectionEntryPaths.h"

#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <vector>

namespace kalmora::collection {

namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

// Off Windows a backslash is an ordinary file name character and separates nothing here; functions
// that read entries from either system name both characters themselves.
bool isSep(char c) { return c == '/' || (kWindowsPaths && c == '\\'); }

std::string upper(std::string_view s)
{
    std::string out(s);
    // The cast to unsigned char is needed: std::toupper is undefined for the negative values that
    // bytes above 0x7F give where char is signed.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Folder names of what follows the drive part, empty names (doubled separators) left out.
std::vector<std::string_view> folderNames(std::string_view rest)
{
    // The names are views into rest, so its text must outlive the list.
    std::vector<std::string_view> names;
    size_t start = 0;
    // i runs one past the end so that a last name without a trailing separator is closed too:
    // "a//b" gives "a" at i = 1, nothing at i = 2 and "b" at i = 4.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || isSep(rest[i])) {
            if (i > start)
                names.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

} // namespace

std::string drivePart(std::string_view path)
{
    if (kWindowsPaths) {
        if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
            return std::string(path.substr(0, 2));
        if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {
            // \\server\share
            size_t server = path.find_first_of("\\/", 2);
            // A bare "\\server" is all drive part. Otherwise the cut falls before the separator
            // that follows the share, so "\\server\share\a.jpg" gives "\\server\share".
            if (server == std::string_view::npos)
                return std::string(path);
            size_t share = path.find_first_of("\\/", server + 1);
            return std::string(path.substr(0, share == std::string_view::npos ? path.size() : share));
        }
    }
    if (!path.empty() && isSep(path[0]))
        return std::string(1, path[0]);
    return {};
}

bool isAbsoluteEntry(std::string_view entry) { return !drivePart(entry).empty(); }

bool isWindowsAbsoluteEntry(std::string_view entry)
{
    // On Windows such an entry is an ordinary absolute path, which isAbsoluteEntry recognises.
    if (kWindowsPaths)
        return false;
    // The separator after the colon is required, because "C:x.jpg" can be a plain file name here.
    const bool drive = entry.size() >= 3 && std::isalpha(static_cast<unsigned char>(entry[0])) && entry[1] == ':' &&
                       (entry[2] == '\\' || entry[2] == '/');
    return drive || (entry.size() >= 2 && entry[0] == '\\' && entry[1] == '\\');
}

std::string entryFileName(std::string_view entry)
{
    const size_t sep = entry.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? entry : entry.substr(sep + 1));
}

std::string folderOf(std::string_view path) { return SplitPath(path).folder; }

std::string fileNameOf(std::string_view path) { return SplitPath(path).name; }

std::string baseNameOf(std::string_view path)
{
    std::string name = fileNameOf(path);
    const size_t dot = name.rfind('.');
    // A dot in first place starts the name rather than an extension, so ".jpg" stays whole, while
    // "a.b.jpg" gives "a.b".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string relativeEntry(std::string_view collectionFile, std::string_view picture)
{
    const std::string c = folderOf(collectionFile);
    const std::string d = folderOf(picture);
    const std::string driveC = drivePart(c);
    const std::string driveD = drivePart(d);
    if (upper(driveC) != upper(driveD))
        return std::string(picture);

    // The names are views into c and d, which is why both folders are kept as local strings.
    const auto namesC = folderNames(std::string_view(c).substr(driveC.size()));
    const auto namesD = folderNames(std::string_view(d).substr(driveD.size()));
    size_t common = 0;
    while (common < namesC.size() && common < namesD.size() && SamePath(namesC[common], namesD[common]))
        ++common;

    const char sep = PathDelimiter();
    std::string entry;
    // One ".." for each collection folder not shared, then the picture's own folders: from
    // /p/sets/x.Kalmora to /p/pics/a.jpg one name is shared, which gives "../pics/a.jpg".
    for (size_t i = common; i < namesC.size(); ++i)
        entry.append("..").push_back(sep);
    for (size_t i = common; i < namesD.size(); ++i)
        entry.append(namesD[i]).push_back(sep);
    entry.append(picture.substr(d.size()));
    return entry;
}

namespace {

std::string joinEntry(std::string_view collectionFile, std::string_view entry)
{
    const std::string joined = folderOf(collectionFile) + std::string(entry);
    const std::string drive = drivePart(joined);
    std::vector<std::string_view> names;
    for (std::string_view name : folderNames(std::string_view(joined).substr(drive.size()))) {
        if (name == ".")
            continue;
        if (name == "..") {
            // With a drive part, a ".." at the top is dropped, as at a root. Without one it is
            // kept: "../../a.jpg" taken from "sets/" gives "../a.jpg".
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else if (drive.empty())
                names.push_back(name);  // nothing to climb out of in a relative base
            continue;
        }
        names.push_back(name);
    }
    const char sep = PathDelimiter();
    std::string out = drive;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out.push_back(sep);
        out.append(names[i]);
    }
    return out;
}

} // namespace

std::string resolveEntry(std::string_view collectionFile, std::string_view entry)
{
    if (isAbsoluteEntry(entry) || isWindowsAbsoluteEntry(entry))
        return std::string(entry);
    std::string literal = joinEntry(collectionFile, entry);
    if (kWindowsPaths || entry.find('\\') == std::string_view::npos)
        return literal;
    // lstat does not follow links, so a link of that very name counts as existing even when its
    // target is gone.
    struct stat st {};
    if (::lstat(literal.c_str(), &st) == 0)
        return literal;
    std::string slashed(entry);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return joinEntry(collectionFile, slashed);
}

} // namespace kalmora::collection
