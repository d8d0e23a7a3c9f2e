/*
 * Carries the window's settings between a plain structure and an INI file. Loading starts from a
 * default-built structure, overwrites it key by key and pulls numbers into the range the window
 * can use, so callers need no checks of their own. Saving hands a callback to ChangeIniFile, which
 * supplies the store to fill. In both directions exceptions from the store stop here and come back
 * as an Outcome naming the file.
 */
#include "workspace/Settings.h"

#include "foundation/BigIniFile.h"
#include "tags/Favorites.h"

#include <QDir>
#include <algorithm>
#include <exception>

namespace kalmora {

namespace {

// Everything up to the last slash is made, missing parents included: "a/b/Settings.cfg" needs
// "a/b/". A bare file name has no folder to make.
void makeFolderOf(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos)
        QDir().mkpath(QString::fromLocal8Bit(file.substr(0, slash + 1)));
}

} // namespace

Outcome Settings::load(const std::string& file, const std::string& defaultPath)
{
    *this = Settings();
    browserPath = defaultPath;
    makeFolderOf(file);
    try {
        TBigIniFile ini(file);
        // A stored 7 becomes 1 and a stored -3 becomes 0, so the value can serve as a two-way
        // choice.
        searchType = std::clamp(int(ini.ReadInteger("Search", "Type", 0)), 0, 1);
        ini.ReadList("SearchMRU", searchMRU, "");
        lastTerm = ini.ReadString("Search", "LastTerm", "");
        recurse = ini.ReadBool("Search", "Recurse", false);
        lastPath = ini.ReadString("Search", "LastPath", "");
        ini.ReadList("FileMRU", fileMRU, "");
        browserRoot = ini.ReadString("Browser", "Root", "/");
        browserPath = ini.ReadString("Browser", "Path", defaultPath);
        viewPage = ini.ReadInteger("ViewStyle", "Page", 0);
        if (viewPage < 0 || viewPage > 2)
            viewPage = 0;  // the other pages are empty; an odd value must not leave the user there
        favorites = ReadFavorites(ini);
        useRelativePaths = ini.ReadBool("Settings", "UseRelativePaths", false);
        ini.ReadList("DirCollate", dirCollate, "");
        thumbSize = std::clamp(int(ini.ReadInteger("Settings", "ThumbSize", 150)), kMinThumbSize, kMaxThumbSize);
        browsePanelWidth =
            std::clamp(int(ini.ReadInteger("Settings", "BrowsePanelWidth", kMinPanelWidth)), kMinPanelWidth, kMaxPanelWidth);
        galleryStretch = ini.ReadBool("Gallery", "Stretch", true);
        useSharedCache = ini.ReadBool("Thumbnails", "UseSharedCache", true);
        prefetchMB = std::clamp(int(ini.ReadInteger("Viewer", "PrefetchMB", 256)), kMinPrefetchMB, kMaxPrefetchMB);
        return {};  // nothing changed: closing the store writes nothing
    } catch (const std::exception& e) {
        *this = Settings();
        // The throw may have come after some keys were read, so the reset above discards the
        // half-filled values; defaultPath has to be set again because the reset clears it.
        browserPath = defaultPath;
        return Outcome::failedWith(e.what(), file);
    }
}

Outcome Settings::save(const std::string& file) const
{
    makeFolderOf(file);
    try {
        ChangeIniFile(file, [this](TBigIniFile& ini) { writeTo(ini); });
        return {};
    } catch (const std::exception& e) {
        return Outcome::failedWith(e.what(), file);
    }
}

// Sections and keys must match the names load reads, or a value would fall back to its default at
// the next start; a new setting needs a line in both.
void Settings::writeTo(TBigIniFile& ini) const
{
    ini.WriteInteger("Search", "Type", searchType);
    ini.WriteList("SearchMRU", searchMRU);
    ini.WriteString("Search", "LastTerm", lastTerm);
    ini.WriteBool("Search", "Recurse", recurse);
    ini.WriteString("Search", "LastPath", lastPath);
    ini.WriteList("FileMRU", fileMRU);
    ini.WriteString("Browser", "Root", browserRoot);
    ini.WriteString("Browser", "Path", browserPath);
    ini.WriteInteger("ViewStyle", "Page", viewPage);
    WriteFavorites(ini, favorites);
    ini.WriteBool("Settings", "UseRelativePaths", useRelativePaths);
    ini.WriteList("DirCollate", dirCollate);
    ini.WriteInteger("Settings", "ThumbSize", thumbSize);
    ini.WriteInteger("Settings", "BrowsePanelWidth", browsePanelWidth);
    ini.WriteBool("Gallery", "Stretch", galleryStretch);
    ini.WriteBool("Thumbnails", "UseSharedCache", useSharedCache);
    ini.WriteInteger("Viewer", "PrefetchMB", prefetchMB);
}

} // namespace kalmora
