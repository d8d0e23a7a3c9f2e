/*
 * Sets which rows of the list are selected and can turn that selection into a new list. All, none
 * and invert act at once; selection by size and by duplicates each run as a job. Both take the
 * paths in row order first, let the worker fill a result of its own, have that posted into an
 * object shared with the done callback, and there read entry i as row i. job_ holds the id from
 * the start until done, which emits finished after its last question.
 */
#include "tools/ui/SelectionCommands.h"

#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tools/Duplicates.h"
#include "tools/SelectBySize.h"
#include "tools/ui/FileOpsRunGuard.h"
#include "tools/ui/TfrmDLGSelectBy.h"

#include <optional>
#include <stdexcept>

namespace kalmora {

SelectionCommands::SelectionCommands(MainContext& main, QObject* parent) : QObject(parent), main_(main) {}

// The position in the result is the row number, and both jobs count on it when they turn entry i
// back into row i. Leaving a row out here would shift the selection of the rows after it.
std::vector<std::string> SelectionCommands::allPaths() const
{
    std::vector<std::string> paths;
    const FileList& list = main_.fileList();
    paths.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        paths.push_back(list.fullPath(i));
    return paths;
}

void SelectionCommands::actEditSelectAllExecute()
{
    // Inverting alone would only swap a partial selection; from an empty one it reaches every row.
    main_.ClearSelection();
    main_.InvertSelection();
}

void SelectionCommands::actEditSelectNoneExecute() { main_.ClearSelection(); }

void SelectionCommands::actEditSelectInvertExecute() { main_.InvertSelection(); }

void SelectionCommands::actEditSelectByExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    // Stays empty when the dialog is cancelled, which is what the code after the block tests.
    std::optional<SelectBySizeCriteria> chosen;
    {
        // Lives only to the end of this block, so it covers the dialog and is gone before the list
        // question or the job starts.
        const FileOpsRunGuard guard(main_);
        const std::string& settings = main_.state().FSettingsFile;
        TfrmDLGSelectBy dialog(main_.window());
        dialog.setValues(ReadSelectByCriteria(settings));
        if (main_.dialogs().exec(dialog) == QDialog::Accepted) {
            chosen = dialog.values();
            // chosen is already set, so a failed write costs only the remembered settings; the
            // filter still runs with these values.
            try {
                WriteSelectByCriteria(settings, *chosen);
            } catch (const std::exception& error) {
                main_.dialogs().showMessage("The settings could not be saved: " + toQ(error.what()));
            }
        }
    }
    // Cancel leaves the selection as it was and goes on to offer it as a list.
    if (!chosen) {
        offerSelectionAsList();
        return;
    }
    const SelectBySizeCriteria criteria = *chosen;
    const std::vector<std::string> paths = allPaths();
    main_.progressStart(int(paths.size()) - 1);
    main_.setStatus("Filtering results based on settings....");
    main_.ClearSelection();

    // Shared, because the callbacks outlive this call: the job and its callbacks keep both objects
    // alive.
    auto progress = std::make_shared<FileOpsProgress>();
    auto measured = std::make_shared<std::vector<MeasuredPicture>>();
    JobSpec spec;
    spec.name = "Select by Size";
    // Copies of the paths and of the size function go with the job, so a later change of the list
    // or of pictureSize_ does not reach a run under way. The worker fills found, and measured is
    // written only in the posted step.
    spec.work = [paths, progress, measured, size = pictureSize_](JobControl& job) {
        std::vector<MeasuredPicture> found = MeasurePictures(paths, progress.get(), size);
        job.post([measured, found = std::move(found)]() mutable { *measured = std::move(found); });
    };
    spec.tick = [this, progress] {
        // done counts files from 1 while the bar starts at 0: after the first file 1 becomes 0,
        // and before it 0 is held at 0 instead of -1.
        main_.progressStep(std::max(0, progress->done() - 1));
        if (progress->done() > 0)
            main_.setStatus("Analysing file... " + pathToQ(progress->current()).section('/', -1));
    };
    spec.onStop = [progress] { progress->cancel(); };
    // The stopped flag is ignored: whatever has arrived in measured is applied, and an empty
    // result just reports 0 rows.
    spec.done = [this, criteria, measured](bool) {
        // Reset before the question and the signal below, so running() is already false for code
        // that they reach.
        job_ = 0;
        // Selection changes on this thread, in row order.
        int selected = 0;
        for (size_t i = 0; i < measured->size(); ++i) {
            // A row whose file is gone is neither set nor cleared, nor counted.
            if (!(*measured)[i].exists)
                continue;
            const bool match = MatchesSize(criteria, (*measured)[i].width, (*measured)[i].height);
            main_.setRowSelected(int(i), match);
            selected += match;
        }
        main_.progressStep(0);
        main_.setStatus(QString("Finished. (%1) Results are selected").arg(selected));
        offerSelectionAsList();
        emit finished();
    };
    job_ = main_.jobs().start(std::move(spec));
}

void SelectionCommands::offerSelectionAsList()
{
    // Without a selection there is nothing to list, so no question is asked.
    if (!main_.selectedRows().empty() &&
        main_.dialogs().askQuestion("Would you like to make a list out of the selected files?"))
        actListViewSelectedToListExecute();
}

void SelectionCommands::actListViewSelectDuplicatesExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    const std::vector<std::string> paths = allPaths();
    main_.progressStart(int(paths.size()) - 1);
    main_.setStatus("Clearing current selection...");
    main_.ClearSelection();
    main_.setStatus("Analysing files...");

    auto progress = std::make_shared<FileOpsProgress>();
    auto result = std::make_shared<DuplicateSearchResult>();
    const int rows = int(paths.size());
    JobSpec spec;
    spec.name = "Select Duplicates";
    spec.work = [paths, progress, result, size = pictureSize_](JobControl& job) {
        DuplicateSearchResult found = FindDuplicates(paths, progress.get(), size);
        job.post([result, found = std::move(found)]() mutable { *result = std::move(found); });
    };
    spec.tick = [this, progress, rows] {
        // Guards the division while no total is known. With 101 rows, 40 files to read and 10
        // read, the bar stands at 10 * 100 / 40 = 25. The product is taken in 64 bits because
        // files times rows can exceed an int.
        if (progress->total() > 0) {
            // The bar runs over the files that need reading, scaled to the rows.
            main_.progressStep(int(qint64(progress->done()) * std::max(0, rows - 1) / progress->total()));
        }
        if (progress->done() > 0)
            main_.setStatus("Analysing File... " + pathToQ(progress->current()));
    };
    spec.onStop = [progress] { progress->cancel(); };
    spec.done = [this, result](bool) {
        job_ = 0;
        duplicatesFound(*result);
        emit finished();
    };
    job_ = main_.jobs().start(std::move(spec));
}

// Only switches rows on and never off, so it relies on the selection having been cleared before
// the search began.
void SelectionCommands::duplicatesFound(const DuplicateSearchResult& result)
{
    for (size_t i = 0; i < result.selected.size(); ++i)
        if (result.selected[i])
            main_.setRowSelected(int(i), true);
    if (result.selectedCount > 0)
        main_.setStatus(QString("Analysis complete, All %1 duplicate entries are selected!")
                            .arg(result.selectedCount - 1));
    else
        main_.setStatus("Analysis complete, no duplicate's found.");
    main_.progressDone();
    if (!result.unreadable.empty()) {
        QString text = "These files could not be read and were left out:";
        for (const auto& [path, reason] : result.unreadable)
            text += "\n" + pathToQ(path) + ": " + toQ(reason);
        main_.dialogs().showMessage(text);
    }
    if (result.selectedCount > 0 && main_.dialogs().askQuestion("View duplicate files as new list?"))
        actListViewSelectedToListExecute();
    // Comes after the question, since a yes replaces the list from which the page is built.
    if (main_.viewPage() == ViewPage::Thumbs) {
        main_.invalidateThumbnails(true);
        main_.BuildThumbnailPage();
    }
}

void SelectionCommands::actListViewSelectedToListExecute()
{
    const std::vector<int> rows = main_.selectedRows();
    // With no row selected the list stays as it is; only the browsed folder is forgotten.
    if (rows.empty()) {
        main_.forgetBrowsedFolder();
        return;
    }
    std::vector<std::string> paths;
    // Walks the rows backwards: 2, 5, 9 become a list that starts with the file of row 9. The
    // paths are collected before replaceList, as they are read from the very list it replaces.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        paths.push_back(main_.fileList().fullPath(*it));
    main_.replaceList(std::move(paths), ListOrigin::Selection);
}

} // namespace kalmora
