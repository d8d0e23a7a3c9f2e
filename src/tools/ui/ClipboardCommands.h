#pragma once
// Handing the current picture to the desktop: its path or the picture itself to the
// clipboard, and the picture as the wallpaper in one of five styles.

#include "workspace/ActionIds.h"
#include "workspace/OwnedJob.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace kalmora {

class MainContext;

class ClipboardCommands : public QObject {
    Q_OBJECT
public:
    // Returns how the wallpaper was set; throws std::runtime_error when it could not be.
    using WallpaperSetter = std::function<QString(const std::string& path, int style)>;

    explicit ClipboardCommands(MainContext& main, QObject* parent = nullptr);

    // Tests see the wallpaper calls here instead of changing the desktop.
    void setWallpaperSetter(WallpaperSetter setter) { setWallpaper_ = std::move(setter); }

    // The entries of popWallpaper: caption, tag and action, in menu order.
    struct WallpaperEntry {
        const char* caption;
        int tag;
        ActionId id;
    };
    static const std::vector<WallpaperEntry>& wallpaperEntries();
    // Style code for SetWallpaper of an entry's tag; unknown tags count as "Fit".
    static int WallpaperStyleOfTag(int tag);

public slots:
    void actClipboardCopyFilenameExecute();
    void actClipboardCopyImageExecute();
    // The shared click handler of the popWallpaper entries.
    void popWallpaperClick(int tag);

private:
    MainContext& main_;
    WallpaperSetter setWallpaper_;
    // The picture is read and the desktop's tool waited for off the window's thread.
    OwnedJob copyJob_, wallpaperJob_;
};

} // namespace kalmora
