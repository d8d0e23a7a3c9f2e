/*
 * Keeps the favourite folders as a list in the settings and gathers the files that lie in them.
 * AddFavorite changes only the vector it is given, so WriteFavorites has to follow for a new
 * folder to reach the settings.
 */
#include "tags/Favorites.h"

#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "tags/TagRegistry.h"

#include <unordered_set>

namespace kalmora {

std::vector<std::string> ReadFavorites(TBigIniFile& settings)
{
    std::vector<std::string> list;
    settings.ReadList(FavoritesSection, list, "");
    return list;
}

void WriteFavorites(TBigIniFile& settings, const std::vector<std::string>& favorites)
{
    settings.WriteList(FavoritesSection, favorites);
}

int AddFavorite(std::vector<std::string>& favorites, const std::string& folder)
{
    if (folder.empty() || !FitsFavorites(folder))
        return -1;
    // Comparing and storing both use the form with the separator, so "/a" is refused when "/a/" is
    // listed.
    const std::string p = IncludeTrailingDelimiter(folder);
    for (const std::string& f : favorites)
        if (SamePath(f, p))
            return -1;
    favorites.push_back(p);
    return int(favorites.size()) - 1;
}

std::vector<std::string> GatherFavoriteFiles(const std::vector<std::string>& favorites, const std::string& filter,
                                             const WalkWatch& watch)
{
    std::vector<std::string> collected, found;
    std::unordered_set<std::string> held;
    for (const std::string& folder : favorites) {
        if (watch.stopped())
            break;
        found.clear();
        FindFiles(folder, found, filter, false, watch);
        // held spans all the folders, so a file met again is skipped and keeps its first place.
        for (std::string& path : found)
            if (held.insert(PathKey(path)).second)
                collected.push_back(std::move(path));
    }
    return collected;
}

} // namespace kalmora
