#include "tools/ui/FileToolCommands.h"

#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tags/TagRegistry.h"
#include "tools/TaggedMoves.h"
#include "tools/ui/FileOpsRunGuard.h"
#include "tools/ui/TfrmDLGFileExists.h"

#include <QLabel>
#include <QWidget>

#include <set>

namespace kalmora {

namespace {

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void setThumbHeader(MainContext& main, const QString& text)
{
    if (QWidget* window = main.window())
        if (auto* label = window->findChild<QLabel*>(QStringLiteral("lblThumbHeader")))
            label->setText(text);
}

} // namespace

std::string FileOpFailureReason(const FileOpResult& result)
{
    switch (result.status) {
    case FileOpStatus::TargetExists: return "a file of that name is already there";
    case FileOpStatus::SourceMissing: return "the file does not exist";
    default: return result.message;
    }
}

FileToolCommands::FileToolCommands(MainContext& main, QObject* parent)
    : QObject(parent),
      main_(main),
      tagMover_([](const std::vector<std::pair<std::string, std::string>>& moves, std::string& error) {
          return MoveTaggedPaths(moves, &error);
      })
{
}

FileOpResult FileToolCommands::copyAsking(const std::string& source, const std::string& target, ReplaceMode& mode,
                                          bool& skipped)
{
    skipped = false;
    bool replacing = mode == ReplaceMode::ReplaceAll;
    FileOpResult result = ops_.copy(source, target, replacing);
    if (result.status == FileOpStatus::TargetExists) {
        int answer = TfrmDLGFileExists::SkipAll;
        if (mode == ReplaceMode::Ask) {
            TfrmDLGFileExists ask(pathToQ(source), pathToQ(target), main_.window());
            answer = main_.dialogs().exec(ask);
        }
        if (answer == TfrmDLGFileExists::ReplaceAll)
            mode = ReplaceMode::ReplaceAll;
        else if (answer == TfrmDLGFileExists::SkipAll)
            mode = ReplaceMode::SkipAll;
        if (answer != TfrmDLGFileExists::Replace && answer != TfrmDLGFileExists::ReplaceAll) {
            skipped = true;
            return result;
        }
        replacing = true;
        result = ops_.copy(source, target, true);
    }
    // The file that was there is gone; its thumbnails with it.
    if (replacing && result.status == FileOpStatus::Done)
        main_.filesChanged({{}, {target}});
    return result;
}

void FileToolCommands::reportFailures(const QString& heading, const std::vector<Failure>& failures)
{
    if (failures.empty())
        return;
    QString text = heading;
    for (const Failure& failure : failures)
        text += "\n" + pathToQ(failure.path) + ": " + toQ(failure.reason);
    main_.dialogs().showMessage(text);
}

void FileToolCommands::removeRowsOf(const std::vector<std::string>& gone)
{
    if (gone.empty())
        return;
    const std::set<std::string> goneSet(gone.begin(), gone.end());
    FileList& list = main_.fileList();
    std::vector<FileRow> kept;
    std::vector<int> keptSelected;
    // The gallery's index follows its picture; a removed one leaves the row now there.
    int& current = main_.state().FCurrentIndex;
    int newCurrent = current;
    for (int i = 0; i < list.count(); ++i) {
        if (i == current)
            newCurrent = int(kept.size());
        if (goneSet.count(list.fullPath(i)))
            continue;
        if (main_.isRowSelected(i))
            keptSelected.push_back(int(kept.size()));
        kept.push_back(list.row(i));
    }
    main_.ClearSelection();
    list.setRows(std::move(kept));
    for (int row : keptSelected)
        main_.setRowSelected(row, true);
    current = newCurrent;
    // Thumbnail pages index the list; their rows moved.
    main_.state().FThumbsDirty = true;
}

std::unique_ptr<TaggedMoves> FileToolCommands::startTaggedMoves()
{
    // A move run cut short before carries its tags first.
    const MoveRecovery left = FinishInterruptedMoves(TagRegistryFile());
    for (const std::string& problem : left.problems)
        main_.dialogs().showMessage(toQ(problem));
    return std::make_unique<TaggedMoves>(TagRegistryFile(), tagMover_);
}

FileOpResult FileToolCommands::moveTagged(TaggedMoves& tagged, const std::string& path, const std::string& target)
{
    std::string error;
    if (!tagged.before(path, target, error))
        return {FileOpStatus::Failed, "its tags could not be noted before the move: " + error};
    const FileOpResult result = ops_.move(path, target);
    if (!tagged.after(result.status == FileOpStatus::Done, error))
        tagError_ = error;
    return result;
}

void FileToolCommands::finishTaggedMoves(TaggedMoves& tagged)
{
    std::string error;
    if (!tagged.finish(error) && tagError_.empty())
        tagError_ = error;
    if (!tagError_.empty())
        main_.dialogs().showMessage("The tags of the moved files could not be carried over: " + toQ(tagError_));
    tagError_.clear();
}

std::vector<std::string> FileToolCommands::selectedPathsLastFirst() const
{
    const std::vector<int> rows = main_.selectedRows();
    std::vector<std::string> paths;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        paths.push_back(main_.fileList().fullPath(*it));
    return paths;
}

void FileToolCommands::eachFile(const std::vector<std::string>& paths,
                                const std::function<void(const std::string&)>& work)
{
    main_.progressStart(int(paths.size()) - 1);
    for (size_t k = 0; k < paths.size(); ++k) {
        work(paths[k]);
        main_.progressStep(int(k));
        main_.pumpMessages();
    }
    main_.progressDone();
}

void FileToolCommands::actListViewCopyToExecute()
{
    const std::vector<int> rows = main_.selectedRows();
    if (rows.empty())
        return;
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(main_.fileList().fullPath(row));

    const FileOpsRunGuard guard(main_);
    std::vector<Failure> failures;
    ReplaceMode mode = ReplaceMode::Ask;
    int skipped = 0;
    eachFile(paths, [&](const std::string& path) {
        const std::string target = TargetPathIn(pathFromQ(folder), path);
        bool skip = false;
        const FileOpResult result = copyAsking(path, target, mode, skip);
        if (result.ok())
            main_.setStatus("Copied " + pathToQ(path) + " to " + pathToQ(target));
        else if (skip)
            ++skipped;
        else
            failures.push_back({path, FileOpFailureReason(result)});
    });
    if (failures.empty() && skipped == 0)
        main_.setStatus("Copy operation complete");
    else
        main_.setStatus(QString("Copy operation complete: %1 skipped, %2 failed").arg(skipped).arg(failures.size()));
    reportFailures("These files could not be copied:", failures);
}

void FileToolCommands::actListViewMoveToExecute()
{
    if (main_.selectedRows().empty())
        return;
    if (!main_.dialogs().askQuestion("Are You Sure?"))
        return;
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    const std::vector<std::string> paths = selectedPathsLastFirst();
    const FileOpsRunGuard guard(main_);
    std::vector<Failure> failures;
    std::vector<std::string> gone;
    std::vector<std::pair<std::string, std::string>> moves;
    const std::unique_ptr<TaggedMoves> tagged = startTaggedMoves();
    eachFile(paths, [&](const std::string& path) {
        const std::string target = TargetPathIn(pathFromQ(folder), path);
        const FileOpResult result = moveTagged(*tagged, path, target);
        if (result.status == FileOpStatus::Done) {
            gone.push_back(path);
            moves.emplace_back(path, target);
            main_.setStatus("Moved " + pathToQ(path) + " to " + pathToQ(target));
        } else if (!result.ok()) {
            failures.push_back({path, FileOpFailureReason(result)});
        }
    });
    removeRowsOf(gone);
    finishTaggedMoves(*tagged);
    main_.filesChanged({moves, {}});
    main_.setStatus(failures.empty() ? QString("Copy operation complete")
                                     : QString("Move operation complete: %1 failed").arg(failures.size()));
    reportFailures("These files could not be moved:", failures);
}

void FileToolCommands::actListViewDeleteSelectedExecute()
{
    if (main_.selectedRows().empty())
        return;
    if (!main_.dialogs().askQuestion("Are You Sure?"))
        return;
    const std::vector<std::string> paths = selectedPathsLastFirst();
    const FileOpsRunGuard guard(main_);
    std::vector<Failure> failures;
    std::vector<std::string> gone;
    eachFile(paths, [&](const std::string& path) {
        const FileOpResult result = ops_.remove(path);
        if (result.ok()) {
            gone.push_back(path);
            main_.setStatus("Deleted " + pathToQ(path));
        } else {
            failures.push_back({path, FileOpFailureReason(result)});
        }
    });
    removeRowsOf(gone);
    main_.filesChanged({{}, gone});
    main_.setStatus(failures.empty() ? QString("Copy operation complete")
                                     : QString("Delete operation complete: %1 failed").arg(failures.size()));
    reportFailures("These files could not be deleted:", failures);
}

int FileToolCommands::currentPictureRow()
{
    // On the gallery page the picture on show is the one the user means, even when a
    // different row was selected in the list view before the page was switched.
    const int shown = main_.state().FCurrentIndex;
    if (main_.viewPage() == ViewPage::Gallery && main_.fileList().validIndex(shown))
        return shown;
    return main_.selectedRow();
}

void FileToolCommands::actGalleryCopyToExecute()
{
    const int row = currentPictureRow();
    if (row < 0)
        return;
    const std::string path = main_.fileList().fullPath(row);
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    ReplaceMode mode = ReplaceMode::Ask;
    bool skipped = false;
    const FileOpResult result = copyAsking(path, TargetPathIn(pathFromQ(folder), path), mode, skipped);
    if (result.ok())
        main_.setStatus("Copied file " + pathToQ(nameOf(path)) + " to " + folder);
    else if (skipped)
        main_.setStatus("Skipped file " + pathToQ(nameOf(path)));
    else
        reportFailures("This file could not be copied:", {{path, FileOpFailureReason(result)}});
}

void FileToolCommands::actGalleryDeleteCurrentExecute()
{
    const int p = currentPictureRow();
    if (p < 0)
        return;
    if (!main_.dialogs().askQuestion("Are you sure?"))
        return;
    const std::string path = main_.fileList().fullPath(p);
    const FileOpResult result = ops_.remove(path);
    if (!result.ok()) {
        reportFailures("This file could not be deleted:", {{path, FileOpFailureReason(result)}});
        return;
    }
    main_.setStatus("Deleted file " + pathToQ(nameOf(path)));
    main_.filesChanged({{}, {path}});
    removeRowsOf({path});
    showAfterRemoval(p, false);
}

void FileToolCommands::actGalleryMoveToExecute()
{
    const int p = currentPictureRow();
    if (p < 0)
        return;
    if (!main_.dialogs().askQuestion("Are you sure?"))
        return;
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    const std::string path = main_.fileList().fullPath(p);
    const std::string target = TargetPathIn(pathFromQ(folder), path);
    const std::unique_ptr<TaggedMoves> tagged = startTaggedMoves();
    const FileOpResult result = moveTagged(*tagged, path, target);
    finishTaggedMoves(*tagged);
    if (result.status != FileOpStatus::Done) {
        if (!result.ok())
            reportFailures("This file could not be moved:", {{path, FileOpFailureReason(result)}});
        return;
    }
    main_.setStatus("Moved file " + pathToQ(nameOf(path)) + " to " + folder);
    removeRowsOf({path});
    main_.filesChanged({{{path, target}}, {}});
    showAfterRemoval(p, true);
}

void FileToolCommands::showAfterRemoval(int p, bool moved)
{
    WindowState& state = main_.state();
    if (p > 0)
        main_.selectRow(p - 1, true);
    const int selected = main_.selectedRow();
    if (selected >= 0)
        state.FCurrentIndex = selected;
    const int count = main_.fileList().count();
    if (state.FCurrentIndex == -1 && count > 0)
        state.FCurrentIndex = 0;
    // The kept index may now lie past the end of the shorter list.
    if (state.FCurrentIndex >= count)
        state.FCurrentIndex = count > 0 ? count - 1 : 0;
    main_.DisplayPicture(state.FCurrentIndex);

    // FThumbsDirty is already set: the rows changed (removeRowsOf).
    state.FThumbPageStart = 0;
    const bool thumbnails = main_.viewPage() == ViewPage::Thumbs;
    if (moved || thumbnails) {
        state.FLastInfoIndex = -1;
        setThumbHeader(main_, "Thumbnail View");
    }
    if (thumbnails) {
        main_.ClearSelection();
        main_.BuildThumbnailPage();
    }
}

} // namespace kalmora
