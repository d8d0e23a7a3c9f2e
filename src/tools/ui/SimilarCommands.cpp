/*
 * Finds pictures that look alike, shows them in groups and selects the rows of those the user does
 * not keep. The command settles the rows and the strictness on the calling thread, then a job
 * searches with the signature cache and loads the thumbnails. The job's result is posted into a
 * shared SimilarFound, which the done callback reads to report, show the dialog and change the
 * selection. rows and paths are kept side by side for the whole run, because the dialog answers in
 * paths and the list is selected by row.
 */
#include "tools/ui/SimilarCommands.h"

#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "platform/QtBridge.h"
#include "pictures/FileTypes.h"
#include "pictures/PictureReader.h"
#include "platform/ui/Dialogs.h"
#include "tools/Similar.h"
#include "tools/SimilarCache.h"
#include "tools/ui/FileOpsRunGuard.h"
#include "tools/ui/TfrmDLGSimilar.h"
#include "workspace/FileList.h"
#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"
#include "workspace/WindowState.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <memory>
#include <unordered_map>

namespace kalmora {

namespace {

constexpr int kThumbnailSide = 160;

// What the worker hands to the done callback. The groups stay empty after a stop, so stopped has
// to be read first or a stop would look like a search without matches.
struct SimilarFound {
    std::vector<SimilarDialogGroup> groups;
    std::vector<std::pair<std::string, std::string>> unreadable;
    bool stopped = false;
};

// The dialog's groups with their thumbnails, read here on the pool.
std::vector<SimilarDialogGroup> dialogGroups(const SimilarSearchResult& result)
{
    std::vector<SimilarDialogGroup> groups;
    std::vector<SimilarDialogPicture*> all;
    for (const SimilarGroup& found : result.groups) {
        SimilarDialogGroup group;
        // The group carries the largest distance among its pairs: pairs at 3, 7 and 5 make it 7.
        for (const SimilarPair& pair : found.pairs)
            group.distance = std::max(group.distance, pair.distance);
        // Members are indexes into result.pictures, not paths.
        for (const int member : found.members) {
            const SimilarPicture& p = result.pictures[size_t(member)];
            SimilarDialogPicture picture;
            picture.path = p.path;
            picture.bytes = p.bytes;
            picture.size = p.signature.shownSize;
            picture.format = QString::fromStdString(FileTypeDescription(ExtractFileExt(p.path)));
            // The file time is in nanoseconds and Qt wants milliseconds: 1500000000 becomes 1500.
            picture.modified = QDateTime::fromMSecsSinceEpoch(p.mtimeNs / 1000000);
            group.pictures.push_back(std::move(picture));
        }
        groups.push_back(std::move(group));
    }
    // Pointers are taken only now that the groups are complete; a later push_back could move the
    // pictures and leave them dangling.
    for (SimilarDialogGroup& group : groups)
        for (SimilarDialogPicture& picture : group.pictures)
            all.push_back(&picture);
    // Returns only when every thumbnail is done, so the pointers outlast their use. Each call
    // writes to its own picture alone, which is why no lock is needed.
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), all.begin(), all.end(), [](SimilarDialogPicture* picture) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(picture->path));
        // A picture that fails to load gets a null image and stays in its group.
        picture->thumbnail = loadPictureFitted(path, kThumbnailSide).valueOr(QImage());
    });
    return groups;
}

} // namespace

SimilarCommands::SimilarCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main), cacheFile_(SimilarCache::defaultFile())
{
}

void SimilarCommands::actToolsSelectSimilarExecute()
{
    if (FileOpsRunGuard::running(main_) || job_)
        return;
    // The selected rows when the user picked some, else the whole working list.
    std::vector<int> rows = main_.selectedRows();
    // A single picture has nothing to be compared with, so one selected row counts like none and
    // the whole list is taken; for three files the rows become 0, 1, 2.
    if (rows.size() < 2) {
        rows.resize(size_t(main_.fileList().count()));
        std::iota(rows.begin(), rows.end(), 0);
    }
    const std::string& settings = main_.state().FSettingsFile;
    TfrmDLGSimilarStrictness ask(main_.window());
    ask.setValues({ReadSimilarStrictness(settings)});
    // Cancelling the question emits finished too, so whoever waits for the signal is not left
    // waiting.
    if (main_.dialogs().exec(ask) != QDialog::Accepted) {
        emit finished();
        return;
    }
    const int level = ask.values().strictness;
    // A failed save is reported, but the search goes on with the chosen level.
    try {
        WriteSimilarStrictness(settings, level);
    } catch (const std::exception& error) {
        main_.dialogs().showMessage("The settings could not be saved: " + toQ(error.what()));
    }
    const int threshold = LikenessThreshold(static_cast<Likeness>(level));
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    // paths[i] belongs to rows[i]; the done callback needs this pairing to find the rows again.
    for (const int row : rows)
        paths.push_back(main_.fileList().fullPath(row));

    main_.progressStart(std::max(0, int(paths.size()) - 1));
    main_.setStatus("Reading pictures...");
    auto progress = std::make_shared<FileOpsProgress>();
    auto found = std::make_shared<SimilarFound>();
    JobSpec spec;
    spec.name = "Select Similar";
    // The cache is created, loaded and used inside the job, so its file is not read on the calling
    // thread.
    spec.work = [paths, threshold, progress, found, cacheFile = cacheFile_](JobControl& job) {
        SimilarCache cache(cacheFile);
        cache.load();
        SimilarSearchResult result = FindSimilarPictures(paths, threshold, &cache, progress.get(), job.stopFlag());
        SimilarFound out;
        // Asks the job as well, since a stop may come after the search has ended; the thumbnails
        // are then not loaded at all.
        out.stopped = result.stopped || job.stopRequested();
        out.unreadable = std::move(result.unreadable);
        if (!out.stopped)
            out.groups = dialogGroups(result);
        job.post([found, out = std::move(out)]() mutable { *found = std::move(out); });
    };
    const int count = int(paths.size());
    spec.tick = [this, progress, count] {
        // done can reach the number of files, one past the last position of the bar: with 5 files
        // it is held at 4.
        main_.progressStep(std::min(progress->done(), std::max(0, count - 1)));
        if (progress->done() > 0)
            main_.setStatus("Reading picture... " + pathToQ(progress->current()));
    };
    spec.onStop = [progress] { progress->cancel(); };
    spec.done = [this, found, rows, paths](bool stopped) {
        job_ = 0;
        main_.progressDone();
        // After a stop no dialog opens and the selection is left alone.
        if (stopped || found->stopped) {
            main_.setStatus("Select Similar stopped.");
            emit finished();
            return;
        }
        // Told before the test for groups, so that the user learns of unreadable pictures even
        // when nothing similar was found.
        if (!found->unreadable.empty()) {
            QString text = "These pictures could not be read and were left out:";
            for (const auto& [path, reason] : found->unreadable)
                text += "\n" + pathToQ(path) + ": " + toQ(reason);
            main_.dialogs().showMessage(text);
        }
        if (found->groups.empty()) {
            main_.setStatus("No similar pictures found.");
            emit finished();
            return;
        }
        main_.setStatus(toQ(CountOf(found->groups.size(), "group", "groups") + " of similar pictures found."));
        TfrmDLGSimilar dialog(found->groups, main_.window());
        if (main_.dialogs().exec(dialog) == QDialog::Accepted) {
            // A multimap, because the same path may stand in several rows. If it is in rows 2 and
            // 7, both are selected and the count goes up by 2.
            std::unordered_multimap<std::string, int> rowOf;
            for (size_t i = 0; i < paths.size(); ++i)
                rowOf.emplace(paths[i], rows[i]);
            // Cleared only once the dialog is accepted; cancelling it keeps the earlier selection.
            main_.ClearSelection();
            int selected = 0;
            for (const std::string& path : dialog.notKept()) {
                const auto [from, to] = rowOf.equal_range(path);
                for (auto it = from; it != to; ++it, ++selected)
                    main_.setRowSelected(it->second, true);
            }
            main_.setStatus(toQ(CountOf(size_t(selected), "similar picture", "similar pictures") + " selected in " +
                                CountOf(found->groups.size(), "group", "groups") + "."));
            if (main_.viewPage() == ViewPage::Thumbs) {
                main_.invalidateThumbnails();
                main_.BuildThumbnailPage();
            }
        }
        emit finished();
    };
    job_ = main_.jobs().start(std::move(spec));
}

} // namespace kalmora
