#pragma once
// The main window's plain state, shared by the subsystems through MainContext.

#include <string>
#include <vector>

namespace kalmora {

struct WindowState {
    std::string FSettingsFile;           // app-data folder + "Kalmora/Settings.cfg"
    std::vector<std::string> FMRUList;   // recently used collection files
    std::string FLastBrowsedPath;        // folder last listed from the browser tree
    bool FThumbLayoutPending = true;     // first thumbnail layout after start-up still to run
    int FThumbSize = 150;                // thumbnail edge in pixels
    bool FThumbsDirty = true;            // thumbnail page must be rebuilt before next shown
    int FLastInfoIndex = -1;             // row whose picture size was last shown, -1 none
    int FCurrentIndex = 0;               // FileList index of the gallery's picture
    int FThumbPageStart = 0;             // FileList index of the first thumbnail of the page
    bool FUseRelativePaths = false;      // collection option
    bool FUseSharedCache = true;         // thumbnails read from and written to the desktop's cache
    int FPrefetchMB = 256;               // memory for the pictures the gallery and viewer decode ahead

    // The thumbnail page is made again when next shown; from the list's start if asked.
    void invalidateThumbnails(bool fromFirst)
    {
        FThumbsDirty = true;
        if (fromFirst)
            FThumbPageStart = 0;
    }
};

} // namespace kalmora
