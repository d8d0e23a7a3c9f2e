#include "tools/ui/ClipboardCommands.h"

#include "workspace/MainContext.h"
#include "pictures/PictureReader.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Wallpaper.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace kalmora {

ClipboardCommands::ClipboardCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main), setWallpaper_(SetWallpaper)
{
}

const std::vector<ClipboardCommands::WallpaperEntry>& ClipboardCommands::wallpaperEntries()
{
    static const std::vector<WallpaperEntry> entries = {
        {"Fit", 0}, {"Fill", 1}, {"Centered", 2}, {"Tiled", 3}, {"Stretch", 4}};
    return entries;
}

int ClipboardCommands::WallpaperStyleOfTag(int tag)
{
    switch (tag) {
    case 1: return 10;  // fill
    case 2: return 0;   // centred
    case 3: return 1;   // tiled
    case 4: return 2;   // stretched
    default: return 6;  // fit
    }
}

void ClipboardCommands::actClipboardCopyFilenameExecute()
{
    const int row = main_.selectedRow();
    if (row < 0)
        return;
    const QString path = pathToQ(main_.fileList().fullPath(row));
    QGuiApplication::clipboard()->setText(path);
    main_.setStatus(path + " - Copied to clipboard as filename");
}

void ClipboardCommands::actClipboardCopyImageExecute()
{
    const int row = main_.selectedRow();
    if (row < 0)
        return;
    const QString path = pathToQ(main_.fileList().fullPath(row));
    if (!QFileInfo(path).isFile())
        return;
    QString error;
    const QImage picture = loadPicture(path, &error);
    if (picture.isNull()) {
        main_.dialogs().showMessage(error);
        return;
    }
    auto data = std::make_unique<QMimeData>();
    data->setImageData(picture);
    // The file itself too, so a file manager can paste it.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    data->setUrls({url});
    data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
    QGuiApplication::clipboard()->setMimeData(data.release());
    main_.setStatus("Copied " + path + " to the clipboard as an image");
}

void ClipboardCommands::popWallpaperClick(int tag)
{
    const int row = main_.selectedRow();
    if (row < 0)
        return;
    try {
        setWallpaper_(main_.fileList().fullPath(row), WallpaperStyleOfTag(tag));
    } catch (const std::exception& error) {
        main_.dialogs().showMessage(toQ(error.what()));
    }
}

} // namespace kalmora
