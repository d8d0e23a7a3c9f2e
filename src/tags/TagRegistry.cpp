/*
 * Keeps tags in a file where one section lists the tag names and each tag has a section of member
 * paths, and answers which tags a path carries. The functions that change the file take its
 * FileLock, then open the store, edit the lists in memory and finish with UpdateFile. That order
 * matters: a store read before the lock could write back old lists over another process's change.
 * TagLookup reads the lists once for many questions, while the TagsOfFile functions read them
 * again for each. MoveTaggedPaths reports failure as an Outcome; the other operations let
 * exceptions through.
 */
#include "tags/TagRegistry.h"

#include "foundation/BigIniFile.h"
#include "foundation/FileLock.h"
#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unordered_set>

namespace kalmora {

namespace {

// The indexes must be valid for names, as there is no check: 0 and 2 over a, b, c give "a,c".
std::string joinNames(const std::vector<std::string>& names, const std::vector<int>& indexes)
{
    std::string text;
    for (size_t k = 0; k < indexes.size(); ++k) {
        if (k > 0)
            text += ',';
        text += names[size_t(indexes[k])];
    }
    return text;
}

// Names in order with later repeats (without regard to case) left out.
std::vector<std::string> distinctNames(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& n : names)
        if (seen.insert(FoldCase(n)).second)
            out.push_back(n);
    return out;
}

void makeFolderOf(const std::string& file)
{
    // A bare file name has an empty parent path and needs no folder. A folder that exists already
    // is no error for create_directories.
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw IniFileError("Cannot create folder \"" + folder.string() + "\": " + ec.message());
}

// From the last entry to the first, as the entries of vanished files are dropped.
void dropMissing(std::vector<std::string>& list, const FileExistsFn& exists)
{
    // The checks run backwards, but the survivors are moved up in a separate forward pass, so they
    // keep their order. With a, b, c and b gone, c moves to slot 1 and the list is cut to 2.
    std::vector<bool> keep(list.size());
    for (size_t i = list.size(); i-- > 0;)
        keep[i] = exists(list[i]);
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (keep[i]) {
            if (out != i)
                list[out] = std::move(list[i]);
            ++out;
        }
    list.resize(out);
}

// A list as stored: a damaged Count beyond the numbered keys adds no phantom empty
// entries. An empty entry is kept only when its key is there with an empty value.
std::vector<std::string> readStoredList(TBigIniFile& store, const std::string& section)
{
    std::vector<std::string> list;
    store.ReadList(section, list, "");
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // The default "?" tells the two cases apart: a missing key gives "?" and the entry is
        // dropped, while a key with an empty value gives "" and it stays. Keys count from 1, so
        // entry 0 is key "1".
        if (list[i].empty() && !store.ReadString(section, std::to_string(i + 1), "?").empty())
            continue;
        if (out != i)
            list[out] = std::move(list[i]);
        ++out;
    }
    list.resize(out);
    return list;
}

bool isTagSection(const std::string& name)
{
    // The underscore keeps the "TagRegistry" section out, whose first four characters are "TagR".
    return name.size() >= 4 && SameText(std::string_view(name).substr(0, 4), "Tag_");
}

} // namespace

std::string TagRegistryFile()
{
    return IncludeTrailingDelimiter(GetSpecialFolder("AppData")) + "Kalmora/TagRegistry.cfg";
}

std::string_view TrimPath(std::string_view path)
{
    // The result is a view into the caller's text and lives no longer than that. The casts keep
    // UTF-8 bytes above 0x7F from turning negative where char is signed, which would trim them as
    // blanks.
    size_t b = 0, e = path.size();
    while (b < e && static_cast<unsigned char>(path[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(path[e - 1]) <= ' ')
        --e;
    return path.substr(b, e - b);
}

// The indexes in byPath_ refer to names_, which has repeats removed, and not to positions in the
// registry passed in.
TagLookup::TagLookup(TBigIniFile& store, const std::vector<std::string>& registry) : names_(distinctNames(registry))
{
    std::vector<std::string> members;
    for (size_t t = 0; t < names_.size(); ++t) {
        members.clear();
        store.ReadList(TagSection(names_[t]), members, "");
        for (const std::string& m : members) {
            std::vector<int>& tags = byPath_[PathKey(m)];
            // Registry order is ascending t; a path listed twice in one tag counts once.
            if (tags.empty() || tags.back() != int(t))
                tags.push_back(int(t));
        }
    }
}

std::string TagLookup::TagsOfFile(std::string_view path) const
{
    if (byPath_.empty())
        return {};
    // Both sides go through PathKey, so a path is found under the same key that the constructor
    // stored.
    const auto it = byPath_.find(PathKey(TrimPath(path)));
    return it == byPath_.end() ? std::string() : joinNames(names_, it->second);
}

std::string TagsOfFile(TBigIniFile& store, const std::vector<std::string>& registry, std::string_view path)
{
    const std::string_view wanted = TrimPath(path);
    std::string text;
    std::vector<std::string> members;
    for (const std::string& tag : distinctNames(registry)) {
        members.clear();
        store.ReadList(TagSection(tag), members, "");
        for (const std::string& m : members)
            if (SamePath(m, wanted)) {
                text += tag;
                text += ',';
                break;
            }
    }
    // Each match leaves a comma behind it, so the last one is taken off: "a,b," becomes "a,b".
    if (!text.empty() && text.back() == ',')
        text.pop_back();
    return text;
}

std::vector<std::string> ReadTagNames(TBigIniFile& store)
{
    return distinctNames(readStoredList(store, TagRegistrySection));
}

bool TaggedFileExists(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return true;
    // A refused folder (EACCES), for example, counts as present. stat follows links, so a link
    // whose target is gone counts as missing.
    return errno != ENOENT && errno != ENOTDIR;
}

bool TagFileExists(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0;
}

std::vector<std::string> LoadTagNames(const std::string& file)
{
    if (!TagFileExists(file))
        return {};
    TBigIniFile store(file);
    return ReadTagNames(store);
}

void SaveTagNames(const std::string& file, const std::vector<std::string>& names)
{
    if (!TagFileExists(file)) {
        // An empty list is skipped only while there is no file. With a file there it is written,
        // which clears the stored names.
        if (names.empty())
            return;
        makeFolderOf(file);
    }
    const FileLock lock(file);
    TBigIniFile store(file);
    store.WriteList(TagRegistrySection, names);
    store.UpdateFile();
}

void AddFileToTag(const std::string& file, const std::string& tag, const std::string& path,
                  const FileExistsFn& exists)
{
    AddFilesToTag(file, tag, {path}, exists);
}

void AddFilesToTag(const std::string& file, const std::string& tag, const std::vector<std::string>& paths,
                   const FileExistsFn& exists)
{
    makeFolderOf(file);
    const FileLock lock(file);  // read, changed and written with no other process in between
    TBigIniFile store(file);
    std::vector<std::string> work = readStoredList(store, TagSection(tag));
    dropMissing(work, exists);
    std::unordered_set<std::string> held;
    // The keys of the surviving entries go in first, so a path that is listed already, or given
    // twice in paths, is not added again.
    for (const std::string& entry : work)
        held.insert(PathKey(entry));
    for (const std::string& path : paths)
        if (held.insert(PathKey(path)).second)
            work.push_back(path);
    store.WriteList(TagSection(tag), work);

    work = readStoredList(store, TagRegistrySection);
    bool listed = false;
    // Tag names match whatever their case, so adding to "cat" when "Cat" is registered adds no
    // second name.
    for (const std::string& name : work)
        listed = listed || SameText(name, tag);
    if (!listed)
        work.push_back(tag);
    store.WriteList(TagRegistrySection, work);
    // The member list and the tag name go out in this one write, so a failure before it leaves
    // neither of them stored alone.
    store.UpdateFile();
}

std::vector<std::string> TaggedFiles(const std::string& file, const std::string& tag)
{
    if (!TagFileExists(file))
        return {};
    TBigIniFile store(file);
    return readStoredList(store, TagSection(tag));
}

void EraseTag(const std::string& file, const std::string& tag)
{
    const FileLock lock(file);
    TBigIniFile store(file);
    store.EraseSection(TagSection(tag));
    store.UpdateFile();
}

void TidyTagFile(const std::string& file, const FileExistsFn& exists)
{
    const FileLock lock(file);
    TBigIniFile store(file);
    // The names are copied out before the loop starts, so rewriting the lists does not disturb the
    // walk. Sections of tags that are not registered are left as they are.
    for (const std::string& tag : ReadTagNames(store)) {
        std::vector<std::string> list = readStoredList(store, TagSection(tag));
        dropMissing(list, exists);
        store.WriteList(TagSection(tag), list);
    }
    store.UpdateFile();
}

std::string TagsOfFile(const std::string& file, std::string_view path)
{
    if (!TagFileExists(file))
        return {};
    TBigIniFile store(file);
    return TagsOfFile(store, ReadTagNames(store), path);
}

Outcome MoveTaggedPaths(const std::vector<std::pair<std::string, std::string>>& moves)
{
    return MoveTaggedPaths(TagRegistryFile(), moves);
}

Outcome MoveTaggedPaths(const std::string& file, const std::vector<std::pair<std::string, std::string>>& moves)
{
    if (moves.empty() || !TagFileExists(file))
        return {};
    try {
        // The map points into moves, which outlives it. If an old path occurs twice, emplace keeps
        // the first pair.
        std::unordered_map<std::string, const std::string*> target;
        for (const auto& [from, to] : moves)
            target.emplace(PathKey(from), &to);
        const FileLock lock(file);
        TBigIniFile store(file);
        std::vector<std::string> sections;
        // The sections come from the file and not from the tag names, so the list of an
        // unregistered tag follows the move too.
        store.ReadSections(sections);
        for (const std::string& section : sections) {
            if (!isTagSection(section))
                continue;
            std::vector<std::string> list = readStoredList(store, section);
            bool moved = false;
            // Each entry is looked up once, by its old path, and the result is not looked up
            // again. With a->b and b->a the list a, b becomes b, a.
            for (std::string& entry : list)
                if (const auto it = target.find(PathKey(entry)); it != target.end()) {
                    entry = *it->second;
                    moved = true;
                }
            if (!moved)
                continue;
            // A file moved onto a name the list holds already is listed once.
            std::unordered_set<std::string> held;
            // With a->b the list a, b first becomes b, b; the second b is dropped and the first
            // keeps its place.
            std::vector<std::string> kept;
            kept.reserve(list.size());
            for (std::string& entry : list)
                if (held.insert(PathKey(entry)).second)
                    kept.push_back(std::move(entry));
            store.WriteList(section, kept);
        }
        store.UpdateFile();
        return {};
    } catch (const std::exception& e) {
        // Errors from locking, reading or writing all end here, so the caller has to look at the
        // Outcome to learn that the tags were not updated.
        return Outcome::failedWith(e.what(), file);
    }
}

} // namespace kalmora
