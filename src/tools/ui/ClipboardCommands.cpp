/*
 * Hands the selected picture to the desktop, through the clipboard or as the wallpaper. Copying
 * the path happens at once. Reading the picture and setting the wallpaper run as jobs: the work
 * fills a result of its own and posts it into a shared holder, and the done step alone touches the
 * clipboard, the status line and the dialogs. Both jobs hold nothing in the window, so a second
 * request is turned away by asking the job itself whether it is still running.
 */
#include "tools/ui/ClipboardCommands.h"

#include "workspace/JobRunner.h"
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
    // Built once, on first use. Fit must stay first, as popWallpaperClick takes the front entry's
    // caption for a tag it does not find.
    static const std::vector<WallpaperEntry> entries = {
        {"Fit", 0, ActionId::mnuWallpaperFit},           {"Fill", 1, ActionId::mnuWallpaperFill},
        {"Centered", 2, ActionId::mnuWallpaperCentered}, {"Tiled", 3, ActionId::mnuWallpaperTiled},
        {"Stretch", 4, ActionId::mnuWallpaperStretch}};
    return entries;
}

int ClipboardCommands::WallpaperStyleOfTag(int tag)
{
    // Tags and style codes are two numberings: tag 2 gives 0, while tag 0 shares 6 with a tag such
    // as 9 that no entry has.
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
    if (row < 0 || copyJob_.running())
        return;
    const QString path = pathToQ(main_.fileList().fullPath(row));
    struct Read {
        bool isFile = false;
        QImage picture;
        QString error;
    };
    // Shared by both lambdas, so it outlives this call. Until a result is posted isFile is false,
    // and the done step then stays silent.
    auto read = std::make_shared<Read>();
    JobSpec spec;
    spec.name = QStringLiteral("Copy to Clipboard");
    spec.hold = JobHold::Nothing;
    spec.work = [path, read](JobControl& job) {
        job.at(pathFromQ(path));
        Read r;
        r.isFile = QFileInfo(path).isFile();
        if (r.isFile) {
            Result<QImage> picture = loadPicture(path);
            // The reason is read before the next line moves the picture out of the result.
            r.error = failureReason(picture.outcome());
            r.picture = std::move(picture).valueOr(QImage());
        }
        job.post([read, r = std::move(r)]() mutable { *read = std::move(r); });
    };
    spec.done = [this, path, read](bool stopped) {
        if (stopped || !read->isFile)
            return;
        if (read->picture.isNull()) {
            main_.dialogs().showMessage(read->error);
            return;
        }
        auto data = std::make_unique<QMimeData>();
        data->setImageData(read->picture);
        // The file itself too, so a file manager can paste it.
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        data->setUrls({url});
        data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
        // The clipboard takes ownership of the data, hence the release.
        QGuiApplication::clipboard()->setMimeData(data.release());
        main_.setStatus("Copied " + path + " to the clipboard as an image");
    };
    copyJob_.start(main_.jobs(), std::move(spec));
}

void ClipboardCommands::popWallpaperClick(int tag)
{
    const int row = main_.selectedRow();
    if (row < 0 || wallpaperJob_.running())
        return;
    struct Outcome {
        QString how, failure;
    };
    auto outcome = std::make_shared<Outcome>();
    const std::string path = main_.fileList().fullPath(row);
    const QString name = pathToQ(main_.fileList().row(row).fileName);
    JobSpec spec;
    spec.name = QStringLiteral("Set Wallpaper");
    spec.hold = JobHold::Nothing;
    // The setter is copied in, so replacing setWallpaper_ later does not change a run under way.
    spec.work = [setter = setWallpaper_, path, style = WallpaperStyleOfTag(tag), outcome](JobControl& job) {
        job.at(path);
        Outcome found;
        try {
            found.how = setter(path, style);
        } catch (const std::exception& e) {
            found.failure = toQ(e.what());
        }
        job.post([outcome, found] { *outcome = found; });
    };
    // An unknown tag keeps this caption, in step with the style it gets: tag 9 is set with style 6
    // and reported as Fit.
    QString caption = wallpaperEntries().front().caption;
    for (const WallpaperEntry& entry : wallpaperEntries())
        if (entry.tag == tag)
            caption = entry.caption;
    spec.done = [this, outcome, name, caption](bool stopped) {
        // A failure is told even after Stop; success is told only for a run that was not stopped.
        if (!outcome->failure.isEmpty()) {
            main_.setStatus(QStringLiteral("The wallpaper could not be set"));
            main_.dialogs().showMessage(outcome->failure);
        } else if (!stopped) {
            main_.setStatus(QStringLiteral("Wallpaper set to %1 (%2, %3)").arg(name, caption, outcome->how));
        }
    };
    wallpaperJob_.start(main_.jobs(), std::move(spec));
}

} // namespace kalmora
