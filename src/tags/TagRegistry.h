#pragma once
// The per-user tag file: its path and the lookup path -> tag names used by the list view.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalmora {

class TBigIniFile;

// Application-data folder + "Kalmora/TagRegistry.cfg".
std::string TagRegistryFile();
// Section of a tag's member list.
inline std::string TagSection(const std::string& tag) { return "Tag_" + tag; }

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

} // namespace kalmora
