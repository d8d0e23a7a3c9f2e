#include "tools/ui/SelectionCommands.h"

#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tools/Duplicates.h"
#include "tools/SelectBySize.h"
#include "tools/ui/FileOpsRunGuard.h"
#include "tools/ui/TfrmDLGSelectBy.h"

#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kalmora {

SelectionCommands::SelectionCommands(MainContext& main, QObject* parent) : QObject(parent), main_(main) {}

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
    {
        const FileOpsRunGuard guard(main_);
        const std::string& settings = main_.state().FSettingsFile;
        TfrmDLGSelectBy dialog(main_.window());
        dialog.setCriteria(ReadSelectByCriteria(settings));
        if (main_.dialogs().exec(dialog) == QDialog::Accepted) {
            const SelectBySizeCriteria criteria = dialog.criteria();
            try {
                WriteSelectByCriteria(settings, criteria);
            } catch (const std::exception& error) {
                main_.dialogs().showMessage("The settings could not be saved: " + toQ(error.what()));
            }
            const std::vector<std::string> paths = allPaths();
            main_.progressStart(int(paths.size()) - 1);
            main_.setStatus("Filtering results based on settings....");
            main_.ClearSelection();

            FileOpsProgress progress;
            const std::vector<MeasuredPicture> measured = WaitForWork(
                QtConcurrent::run([&] { return MeasurePictures(paths, &progress, pictureSize_); }), [&] {
                    main_.progressStep(std::max(0, progress.done() - 1));
                    if (progress.done() > 0)
                        main_.setStatus("Analysing file... " + pathToQ(progress.current()).section('/', -1));
                });
            // Selection changes stay on this thread, in row order.
            int selected = 0;
            for (size_t i = 0; i < measured.size(); ++i) {
                if (!measured[i].exists)
                    continue;
                const bool match = MatchesSize(criteria, measured[i].width, measured[i].height);
                main_.setRowSelected(int(i), match);
                selected += match;
            }
            main_.progressStep(0);
            main_.setStatus(QString("Finished. (%1) Results are selected").arg(selected));
            main_.pumpMessages();
        }
    }
    if (!main_.selectedRows().empty() &&
        main_.dialogs().askQuestion("Would you like to make a list out of the selected files?"))
        actListViewSelectedToListExecute();
    main_.pumpMessages();
}

void SelectionCommands::actListViewSelectDuplicatesExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    DuplicateSearchResult result;
    {
        const FileOpsRunGuard guard(main_);
        const std::vector<std::string> paths = allPaths();
        main_.progressStart(int(paths.size()) - 1);
        main_.setStatus("Clearing current selection...");
        main_.ClearSelection();
        main_.pumpMessages();
        main_.setStatus("Analysing files...");

        FileOpsProgress progress;
        result = WaitForWork(QtConcurrent::run([&] { return FindDuplicates(paths, &progress, pictureSize_); }), [&] {
            if (progress.total() > 0) {
                // The bar runs over the files that need reading, scaled to the rows.
                main_.progressStep(int(qint64(progress.done()) * std::max(0, int(paths.size()) - 1) /
                                       progress.total()));
            }
            if (progress.done() > 0)
                main_.setStatus("Analysing File... " + pathToQ(progress.current()));
        });
        for (size_t i = 0; i < result.selected.size(); ++i)
            if (result.selected[i])
                main_.setRowSelected(int(i), true);

        if (result.selectedCount > 0)
            main_.setStatus(QString("Analysis complete, All %1 duplicate entries are selected!")
                                .arg(result.selectedCount - 1));
        else
            main_.setStatus("Analysis complete, no duplicate's found.");
        main_.progressDone();
    }
    if (!result.unreadable.empty()) {
        QString text = "These files could not be read and were left out:";
        for (const auto& [path, reason] : result.unreadable)
            text += "\n" + pathToQ(path) + ": " + toQ(reason);
        main_.dialogs().showMessage(text);
    }
    if (result.selectedCount > 0 && main_.dialogs().askQuestion("View duplicate files as new list?"))
        actListViewSelectedToListExecute();
    if (main_.viewPage() == ViewPage::Thumbs) {
        main_.state().FThumbsDirty = true;
        main_.state().FThumbPageStart = 0;
        main_.BuildThumbnailPage();
    }
}

void SelectionCommands::actListViewSelectedToListExecute()
{
    const std::vector<int> rows = main_.selectedRows();
    if (!rows.empty()) {
        std::vector<std::string> paths;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            paths.push_back(main_.fileList().fullPath(*it));
        main_.BuildFileList(&paths, 0, false);
    }
    main_.state().FLastBrowsedPath.clear();
}

} // namespace kalmora
