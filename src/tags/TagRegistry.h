#pragma once
// The per-user tag file: its path, the lookup path -> tag names used by the list view,
// and the operations that change it. Every change opens the file, works in memory and
// writes it in one go; failures throw IniFileError naming the file and the reason.

#include "foundation/Outcome.h"
#include "foundation/TextUtils.h"  // PathKey

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kalmora {

class TBigIniFile;

// Application-data folder + "Kalmora/TagRegistry.cfg".
std::string TagRegistryFile();
// Section of a tag's member list.
inline std::string TagSection(const std::string& tag) { return "Tag_" + tag; }
// Section of the tag names, in the order of the tag list.
inline constexpr const char* TagRegistrySection = "TagRegistry";

// Reads every tag's member list once, so a list of n files costs n hash look-ups
// instead of n x tags list reads.
class TagLookup {
public:
    TagLookup() = default;
    // registry: the "TagRegistry" list, in registry order.
    TagLookup(TBigIniFile& store, const std::vector<std::string>& registry);

    // Tag names holding the path (blanks and control characters around it ignored),
    // in registry order, joined by ","; empty when none.
    std::string TagsOfFile(std::string_view path) const;
    bool empty() const { return byPath_.empty(); }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::vector<int>> byPath_;  // path key -> registry indexes, ascending
};

// The one-shot form: reads the tag lists from the store for this one path.
std::string TagsOfFile(TBigIniFile& store, const std::vector<std::string>& registry, std::string_view path);

// Blanks and control characters (bytes <= 0x20) removed at both ends.
std::string_view TrimPath(std::string_view path);

// The "TagRegistry" list with names repeated without regard to case dropped (a damaged
// or hand-edited file may repeat one; a tag is one tag whatever its case).
std::vector<std::string> ReadTagNames(TBigIniFile& store);

// Whether a tag name or a path can be kept whole: every entry is one line of at most
// 255 bytes ("<number>=<text>"), and a longer one would be cut into some other name.
inline constexpr size_t kMaxTagText = 255 - 1 - 10;
inline bool FitsTagFile(std::string_view text) { return text.size() <= kMaxTagText; }

// Whether a tagged file is still there. Only a file known to be gone counts as missing:
// a path that cannot be checked (no permission on a folder) keeps its entry.
bool TaggedFileExists(const std::string& path);
using FileExistsFn = std::function<bool(const std::string&)>;

// ---- Operations on the tag file `file` (TagRegistryFile() in the program). Each change
// reads the file afresh and writes it under the file's lock (FileLock), so processes
// tagging at once keep each other's tags; a file the user made read-only is not written
// (IniFileReadOnlyError).

// Whether anything is at the tag file's path (a folder there is reported when read,
// not taken for a missing file).
bool TagFileExists(const std::string& file);
// The tag names; empty when the file does not exist.
std::vector<std::string> LoadTagNames(const std::string& file);
// Stores the tag names as "TagRegistry". A missing file is created (with its folder)
// only when there is a name to keep. Writes only when something changed.
void SaveTagNames(const std::string& file, const std::vector<std::string>& names);
// Adds the path to the tag's list, dropping the entries whose files are gone, and the
// tag to "TagRegistry" when it is not there; creates the folder and the file.
void AddFileToTag(const std::string& file, const std::string& tag, const std::string& path,
                  const FileExistsFn& exists = TaggedFileExists);
// The same for several paths at once, in one write; a path the list holds is not added again.
void AddFilesToTag(const std::string& file, const std::string& tag, const std::vector<std::string>& paths,
                   const FileExistsFn& exists = TaggedFileExists);
// The tag's list of paths; empty when the file or the section does not exist.
std::vector<std::string> TaggedFiles(const std::string& file, const std::string& tag);
// Erases the tag's section; the tag list is saved apart.
void EraseTag(const std::string& file, const std::string& tag);
// Drops from every registered tag's list the entries whose files are gone; keeps every
// tag, even one whose list becomes empty ("Count=0").
void TidyTagFile(const std::string& file, const FileExistsFn& exists = TaggedFileExists);
// The Tags column text of one path, read from the file (empty when it does not exist).
std::string TagsOfFile(const std::string& file, std::string_view path);

// Files renamed or moved: every entry naming an old path (SamePath) is changed to its new
// path in every tag section, in one write. An entry whose new path the list holds already
// is dropped instead of doubled. Pairs apply at once, so a swap a->b, b->a works.
// Done also when there is no tag file.
Outcome MoveTaggedPaths(const std::vector<std::pair<std::string, std::string>>& moves);
Outcome MoveTaggedPaths(const std::string& file, const std::vector<std::pair<std::string, std::string>>& moves);

} // namespace kalmora
