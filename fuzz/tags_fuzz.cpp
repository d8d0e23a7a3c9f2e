// libFuzzer target for the per-user tag file (TagRegistry.cfg, often edited by hand) and
// the favourites list of the settings file. The first byte picks the follow-up work; the
// rest is the file.
// Oracles: tag names come without repeats; the one-shot Tags column text agrees with the
// lookup built once for every member path; tidying keeps every tag and leaves only
// members that exist; a path moved is found under the new name only; favourites hold each
// folder once, ending with the separator after AddFavorite.

#include "FuzzSupport.h"
#include "foundation/BigIniFile.h"
#include "foundation/TextUtils.h"
#include "tags/Favorites.h"
#include "tags/TagRegistry.h"

#include <algorithm>
#include <unordered_set>

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const std::string file = fuzz::scratchFile("TagRegistry.cfg",
                                               std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        const std::vector<std::string> names = LoadTagNames(file);
        std::unordered_set<std::string> folded;
        for (const std::string& name : names)
            fuzz::check(folded.insert(FoldCase(name)).second, "a tag name repeated");

        std::vector<std::string> members;
        {
            TBigIniFile store(file);
            const TagLookup lookup(store, names);
            for (const std::string& tag : names) {
                for (const std::string& path : TaggedFiles(file, tag)) {
                    fuzz::check(lookup.TagsOfFile(path) == TagsOfFile(store, names, path),
                                "lookup and one-shot Tags text disagree");
                    // Members with blanks around them are never found by the Tags column.
                    if (members.size() < 64 && TrimPath(path) == path && !path.empty())
                        members.push_back(path);
                }
            }

            std::vector<std::string> favorites = ReadFavorites(store);
            const size_t before = favorites.size();
            const int added = AddFavorite(favorites, "/pictures/Summer");
            fuzz::check(added < 0 ? favorites.size() == before : size_t(added) == before && favorites.size() == before + 1,
                        "AddFavorite index");
            fuzz::check(AddFavorite(favorites, "/pictures/Summer/") == -1, "a favourite added twice");
        }

        if ((options & 1) && !members.empty()) {
            // Half the members "exist", chosen by a hash of the path.
            const auto exists = [](const std::string& p) { return std::hash<std::string>()(p) % 2 == 0; };
            TidyTagFile(file, exists);
            fuzz::check(LoadTagNames(file) == names, "tidying changed the tag names");
            for (const std::string& tag : names)
                for (const std::string& path : TaggedFiles(file, tag))
                    fuzz::check(exists(path), "tidying kept a missing file");
        } else if ((options & 2) && !members.empty()) {
            const std::string& from = members[(options >> 2) % members.size()];
            const std::string to = "/moved/" + std::to_string(options) + ".jpg";
            const auto holds = [&](const std::string& tag, const std::string& path) {
                const std::vector<std::string> list = TaggedFiles(file, tag);
                return std::find(list.begin(), list.end(), path) != list.end();
            };
            std::vector<bool> had;
            for (const std::string& tag : names)
                had.push_back(holds(tag, from) || holds(tag, to));
            fuzz::check(MoveTaggedPaths(file, {{from, to}}).ok(), "moving tagged paths failed");
            for (size_t t = 0; t < names.size(); ++t) {
                fuzz::check(holds(names[t], to) == had[t], "moved path lost or gained a tag");
                fuzz::check(!holds(names[t], from) || from == to, "old path still tagged");
            }
        }
    } catch (const IniFileError&) {
    }
    return 0;
}
