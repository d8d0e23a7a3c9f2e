#pragma once
// The window's working state as kept in Settings.cfg: a plain structure that reads and
// writes itself through the INI store, with no widget in sight.

#include "foundation/Outcome.h"

#include <string>
#include <vector>

namespace kalmora {

class TBigIniFile;

struct Settings {
    // Bounds of what the window can show: a stored value outside them is brought inside.
    static constexpr int kMinThumbSize = 32, kMaxThumbSize = 512;
    static constexpr int kMinPanelWidth = 335, kMaxPanelWidth = 4000;

    int searchType = 0;                    // Search/Type: 0 "Exact", 1 "Containing"
    std::vector<std::string> searchMRU;    // SearchMRU
    std::string lastTerm;                  // Search/LastTerm
    bool recurse = false;                  // Search/Recurse
    std::string lastPath;                  // Search/LastPath
    std::vector<std::string> fileMRU;      // FileMRU
    std::string browserRoot = "/";         // Browser/Root
    std::string browserPath;               // Browser/Path
    int viewPage = 0;                      // ViewStyle/Page: 0 list, 1 gallery, 2 thumbnails
    std::vector<std::string> favorites;    // Favorites
    bool useRelativePaths = false;         // Settings/UseRelativePaths
    std::vector<std::string> dirCollate;   // DirCollate
    int thumbSize = 150;                   // Settings/ThumbSize
    int browsePanelWidth = kMinPanelWidth; // Settings/BrowsePanelWidth
    bool galleryStretch = true;            // Gallery/Stretch
    bool useSharedCache = true;            // Thumbnails/UseSharedCache: the desktop's thumbnail cache
    static constexpr int kMinPrefetchMB = 16, kMaxPrefetchMB = 4096;
    int prefetchMB = 256;                  // Viewer/PrefetchMB: pictures decoded ahead of the key

    // Reads the file (a missing one gives the defaults; browserPath defaults to
    // defaultPath). A file that cannot be read fails on it with the system's reason; the
    // values are then the defaults.
    Outcome load(const std::string& file, const std::string& defaultPath);
    // Writes every key in the file's order, keeping keys of others (read afresh under the
    // file's lock, so a key another process wrote meanwhile stays).
    Outcome save(const std::string& file) const;

private:
    void writeTo(TBigIniFile& ini) const;
};

} // namespace kalmora
