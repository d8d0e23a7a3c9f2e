/*
 * Converts between categories or picture paths and the text of set files, and reads set and
 * BrowseAdd files into memory. Export uses SetName and SetEntry; import goes back through
 * ReadSetFile, paths and CategoryOfSet.
 */
#include "interchange/SetFile.h"

#include "collection/CollectionFile.h"
#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"

namespace kalmora::sets {
namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as blanks,
// which would cut non-ASCII letters off the ends of a path.
bool blankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }

std::vector<std::string> readList(TBigIniFile& store, const char* section)
{
    std::vector<std::string> list;
    store.ReadList(section, list, "");
    return list;
}

} // namespace

std::string SetName(std::string_view category)
{
    return MakeValidFileName(std::string(category));
}

std::string SetEntry(std::string_view path)
{
    std::string entry;
    // Six is the length of the suffix appended below.
    entry.reserve(path.size() + 6);
    entry.append(path).append("|Fit||");
    return entry;
}

std::string SetEntryPath(std::string_view entry)
{
    // Only the text before the first bar counts: " a.jpg |Fit||" gives "a.jpg", and an entry
    // without a bar gives an empty path.
    const size_t bar = entry.find('|');
    if (bar == std::string_view::npos)
        return {};
    std::string_view path = entry.substr(0, bar);
    while (!path.empty() && blankOrControl(path.front()))
        path.remove_prefix(1);
    while (!path.empty() && blankOrControl(path.back()))
        path.remove_suffix(1);
    return std::string(path);
}

SetContents ReadSetFile(const std::string& fileName)
{
    SetContents set;
    if (!FileExists(fileName))
        return set;
    TBigIniFile store(fileName);
    set.title = store.ReadString(kHeader, "Title", "");
    set.entries = readList(store, kFiles);
    return set;
}

std::vector<std::string> ReadBrowseAddFile(const std::string& fileName)
{
    if (!FileExists(fileName))
        return {};
    TBigIniFile store(fileName);
    return readList(store, kImages);
}

std::vector<std::string> SetContents::paths() const
{
    std::vector<std::string> list;
    list.reserve(entries.size());
    // Entries without a path stay in as empty strings, so indexes match those of entries.
    for (const std::string& e : entries)
        list.push_back(SetEntryPath(e));
    return list;
}

std::string CategoryOfSet(const SetContents& set, const std::string& fileName)
{
    return set.title.empty() ? collection::baseNameOf(fileName) : set.title;
}

} // namespace kalmora::sets
