#pragma once
// The favourite folders: their list section in the settings file and the gathering of
// their pictures. Paths compare with SamePath; every folder ends with the separator.

#include "foundation/FileUtils.h"

#include <string>
#include <vector>

namespace kalmora {

class TBigIniFile;

// Settings section holding the favourites as a list.
inline constexpr const char* FavoritesSection = "Favorites";

std::vector<std::string> ReadFavorites(TBigIniFile& settings);
void WriteFavorites(TBigIniFile& settings, const std::vector<std::string>& favorites);

// Whether a favourite folder (with its trailing separator) can be kept whole: each one
// is a line "<number>=<folder>" of at most 255 bytes in the settings file, and a cut path
// would name some other folder after a restart.
inline constexpr size_t kMaxFavoriteText = 255 - 1 - 10;
inline bool FitsFavorites(const std::string& folder) { return IncludeTrailingDelimiter(folder).size() <= kMaxFavoriteText; }

// Appends the folder (with a trailing separator) unless the list holds it; the index
// of the new entry, or -1 when it was there already, the folder is empty or too long.
int AddFavorite(std::vector<std::string>& favorites, const std::string& folder);

// Full paths of the files passing FindFiles' filter that lie directly in the favourite
// folders, folder by folder in list order, each path once. A missing folder gives nothing;
// a stopped walk gives what it had found.
std::vector<std::string> GatherFavoriteFiles(const std::vector<std::string>& favorites, const std::string& filter,
                                             const WalkWatch& watch = {});

} // namespace kalmora
