/*
 * Copies, moves, deletes and trashes picture files, for the selected rows or for the one picture
 * on show. Each command checks that nothing else runs, settles its folder and question, and gives
 * runOnFiles a step for the worker and a finish for the window. The step handles one file and
 * records the outcome in a Run; these are posted and merged one by one, and the finish uses the
 * sum to drop rows, announce changed files and report. Moves also carry tags: startTaggedMoves
 * comes before the run and finishTaggedMoves after it, whatever the result.
 */
#include "tools/ui/FileToolCommands.h"

#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tags/TagRegistry.h"
#include "tools/TaggedMoves.h"
#include "tools/ui/FileOpsRunGuard.h"
#include "tools/ui/TfrmDLGFileExists.h"
#include "workspace/JobQuestion.h"
#include "workspace/JobRunner.h"

#include <QWidget>

#include <iterator>
#include <set>

namespace kalmora {

namespace {

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "2 files: a.jpg, b.jpg", the names cut short after a few.
QString countedNames(const std::vector<std::string>& paths)
{
    // Twelve paths give "12 files: ", ten names and " and 2 more"; ten or fewer are named in full.
    constexpr size_t kNamed = 10;
    QStringList names;
    for (size_t i = 0; i < paths.size() && i < kNamed; ++i)
        names << pathToQ(nameOf(paths[i]));
    // The names are joined on after arg() has run, so a "%1" in a file name is left as it is.
    QString text = (paths.size() == 1 ? QStringLiteral("1 file: ") : QStringLiteral("%1 files: ").arg(paths.size()))
                   + names.join(QStringLiteral(", "));
    if (paths.size() > kNamed)
        text += QStringLiteral(" and %1 more").arg(paths.size() - kNamed);
    return text;
}

QString deleteConsequence(const std::vector<std::string>& paths)
{
    QString text = countedNames(paths);
    // The first colon is the one countedNames puts after the count, so a colon in a file name does
    // no harm: "2 files: a.jpg, b.jpg" becomes "Delete 2 files permanently: a.jpg, b.jpg".
    return QStringLiteral("Delete ") + text.insert(text.indexOf(QLatin1Char(':')), QStringLiteral(" permanently"));
}

QString moveConsequence(const std::vector<std::string>& paths, const QString& folder)
{
    QString text = countedNames(paths);
    // The position is found before the folder goes in, so a colon in the folder's name does not
    // shift it: "Move 2 files to /pics: a.jpg, b.jpg".
    return QStringLiteral("Move ") + text.insert(text.indexOf(QLatin1Char(':')), QStringLiteral(" to ") + folder);
}

} // namespace

std::string FileOpFailureReason(const FileOpResult& result)
{
    // These two outcomes get fixed sentences; others bring their own message.
    switch (result.status()) {
    case FileOpStatus::TargetExists: return "a file of that name is already there";
    case FileOpStatus::SourceMissing: return "the file does not exist";
    default: return result.message();
    }
}

FileToolCommands::FileToolCommands(MainContext& main, QObject* parent)
    : QObject(parent),
      main_(main),
      tagMover_([](const std::vector<std::pair<std::string, std::string>>& moves) { return MoveTaggedPaths(moves); })
{
}

FileToolCommands::~FileToolCommands() = default;

void FileToolCommands::Run::add(Run&& file)
{
    // The lists and counts grow with each file, whereas mode and last are simply those of the
    // newest one. Of the tag errors the first is kept, as it is the one shown at the end.
    mode = file.mode;
    std::move(file.failures.begin(), file.failures.end(), std::back_inserter(failures));
    std::move(file.gone.begin(), file.gone.end(), std::back_inserter(gone));
    std::move(file.moves.begin(), file.moves.end(), std::back_inserter(moves));
    skipped += file.skipped;
    last = std::move(file.last);
    worked += file.worked;
    if (tagError.empty())
        tagError = std::move(file.tagError);
}

void FileToolCommands::runOnFiles(const QString& name, std::vector<std::string> paths, int progressLast, FileStep step,
                                  std::function<void(const Run& run, bool stopped)> finish, bool waitOnStop)
{
    // The worker only passes this pointer on: the posted closures fill the sum and the done step
    // reads it.
    auto outcome = std::make_shared<Run>();
    JobSpec spec;
    spec.name = name;
    spec.progressMax = progressLast;
    spec.waitOnStop = waitOnStop;
    // Each file's outcome is handed over as it is done: a run let go while stuck on a file
    // still reports, and takes off the list, the files done before it.
    spec.work = [paths = std::move(paths), step = std::move(step), outcome](JobControl& job) {
        // Lives across the files, so an answer meant for all of them is carried on: Replace All
        // given at the second file is already in force when the third one's Run is made.
        ReplaceMode mode = ReplaceMode::Ask;
        // Stop is looked at between files; a step that has begun is not cut short here.
        for (size_t k = 0; k < paths.size() && !job.stopRequested(); ++k) {
            job.at(paths[k]);
            Run file;
            file.mode = mode;
            step(job, paths[k], file);
            // Counts the files the step has returned from, failed and skipped ones included. A sum
            // of 0 tells the finish that no file was dealt with.
            file.worked = 1;
            // Must be read before the post moves the Run away.
            mode = file.mode;
            job.post([outcome, file = std::move(file)]() mutable { outcome->add(std::move(file)); });
            job.setProgress(int(k));
        }
    };
    spec.done = [this, outcome, finish = std::move(finish)](bool stopped) {
        // The finish comes first, so whoever listens to finished() finds the rows and messages
        // already brought up to date.
        finish(*outcome, stopped);
        emit finished();
    };
    job_.start(main_.jobs(), std::move(spec));
}

FileToolCommands::FileStep FileToolCommands::copyStep(const std::string& folder, bool tellEach, bool several)
{
    // The file operations and the folder are captured by value, so the worker reads neither from
    // the command object.
    return [this, ops = ops_, folder, tellEach, several](JobControl& job, const std::string& source, Run& run) {
        const std::string target = TargetPathIn(folder, source);
        // Under ReplaceAll the first copy may overwrite straight away and no question comes up. In
        // the other modes it is a probe that leaves an existing target alone and reports
        // TargetExists.
        bool replacing = run.mode == ReplaceMode::ReplaceAll;
        FileOpResult result = ops.copy(source, target, replacing);
        if (result.status() == FileOpStatus::TargetExists) {
            // Stands when the question is not asked: in SkipAll mode an existing target is skipped
            // without a dialog.
            int answer = TfrmDLGFileExists::SkipAll;
            if (run.mode == ReplaceMode::Ask) {
                // Stop or a closing window while the question waits count as Skip.
                answer = AskOnWindow<int>(job, [this, source, target, several] {
                             TfrmDLGFileExists ask(pathToQ(source), pathToQ(target), several, main_.window());
                             return main_.dialogs().exec(ask);
                         }).value_or(TfrmDLGFileExists::Skip);
                job.at(source);
            }
            // Only the two answers for all files change the mode, which runOnFiles then hands to
            // the next file; Replace and Skip hold for this one.
            if (answer == TfrmDLGFileExists::ReplaceAll)
                run.mode = ReplaceMode::ReplaceAll;
            else if (answer == TfrmDLGFileExists::SkipAll)
                run.mode = ReplaceMode::SkipAll;
            // Tested as "not a replace", so a dialog closed in some other way also leaves the
            // target untouched. A skip is counted apart and adds no failure.
            if (answer != TfrmDLGFileExists::Replace && answer != TfrmDLGFileExists::ReplaceAll) {
                ++run.skipped;
                run.last = result;
                return;
            }
            replacing = true;
            // The second try, now allowed to overwrite; its result takes the place of the
            // TargetExists one.
            result = ops.copy(source, target, true);
        }
        run.last = result;
        // The file that was there is gone; its thumbnails with it.
        if (replacing && result.status() == FileOpStatus::Done)
            job.post([this, target] { main_.filesChanged({{}, {target}}); });
        if (!result.ok())
            run.failures.push_back({source, FileOpFailureReason(result)});
        else if (tellEach)
            job.post([this, text = "Copied " + pathToQ(source) + " to " + pathToQ(target)] { main_.setStatus(text); });
    };
}

FileToolCommands::FileStep FileToolCommands::moveStep(const std::string& folder, bool tellEach,
                                                     std::shared_ptr<TaggedMoves> tagged)
{
    return [this, ops = ops_, folder, tellEach, tagged](JobControl& job, const std::string& source, Run& run) {
        const std::string target = TargetPathIn(folder, source);
        // The tags are noted before the file moves, so that a kill in between loses none.
        if (const Outcome noted = tagged->before(source, target); !noted) {
            // Without the note the file is not moved at all: it stays where it is, keeps its row
            // and is listed as a failure, and the run goes on with the next file.
            run.last = Outcome::failed("Cannot move", source,
                                       "its tags could not be noted before the move: " + noted.text());
            run.failures.push_back({source, FileOpFailureReason(run.last)});
            return;
        }
        run.last = ops.move(source, target);
        // The journal is told the outcome either way, moved or not. Trouble here does not make the
        // move a failure, as the file has already gone; it is kept apart in tagError and shown by
        // finishTaggedMoves.
        if (const Outcome noted = tagged->after(run.last.status() == FileOpStatus::Done); !noted && run.tagError.empty())
            run.tagError = noted.text();
        // gone names the rows to drop, moves the pairs of old and new path for filesChanged. A
        // result that is ok but not Done adds to neither and is no failure, so its row stays.
        if (run.last.status() == FileOpStatus::Done) {
            run.gone.push_back(source);
            run.moves.emplace_back(source, target);
            if (tellEach)
                job.post([this, text = "Moved " + pathToQ(source) + " to " + pathToQ(target)] { main_.setStatus(text); });
        } else if (!run.last.ok()) {
            run.failures.push_back({source, FileOpFailureReason(run.last)});
        }
    };
}

FileToolCommands::FileStep FileToolCommands::removeStep(bool tellEach)
{
    return [this, ops = ops_, tellEach](JobControl& job, const std::string& path, Run& run) {
        run.last = ops.remove(path);
        if (run.last.ok()) {
            run.gone.push_back(path);
            // The gallery's delete passes false, as its finish writes a status line of its own.
            if (tellEach)
                job.post([this, text = "Deleted " + pathToQ(path)] { main_.setStatus(text); });
        } else {
            run.failures.push_back({path, FileOpFailureReason(run.last)});
        }
    };
}

FileToolCommands::FileStep FileToolCommands::trashStep()
{
    return [this, trash = trash_](JobControl& job, const std::string& path, Run& run) {
        // Called through the copied trash_ function. Only the result is used; the path inside the
        // trash is not kept.
        const TrashOutcome out = trash(path);
        run.last = out.result;
        if (run.last.ok()) {
            run.gone.push_back(path);
            job.post([this, text = "Moved " + pathToQ(path) + " to the Trash"] { main_.setStatus(text); });
        } else {
            run.failures.push_back({path, FileOpFailureReason(run.last)});
        }
    };
}

void FileToolCommands::reportFailures(const QString& heading, const std::vector<Failure>& failures)
{
    // An empty list shows nothing, so callers need not check for failures first.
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
    // Rows are matched by path, not by index, so a list changed since the run began still loses
    // the right rows, and a path listed twice loses both.
    const std::set<std::string> goneSet(gone.begin(), gone.end());
    FileList& list = main_.fileList();
    std::vector<FileRow> kept;
    std::vector<int> keptSelected;
    // The gallery's index follows its picture; a removed one leaves the row now there.
    const int current = main_.state().FCurrentIndex;
    // Keeps the old value when the index matches no row, as with -1.
    int newCurrent = current;
    for (int i = 0; i < list.count(); ++i) {
        // Set before the test for removal, so that a removed picture also gets a place. With rows
        // a, b, c, d and c current, removing b gives 1, still c; removing c gives 2, now d.
        // Removing a current d gives 3, one past the end, which showAfterRemoval later pulls back.
        if (i == current)
            newCurrent = int(kept.size());
        if (goneSet.count(list.fullPath(i)))
            continue;
        // The new index is the number of rows kept so far, so it is noted before the row is added.
        if (main_.isRowSelected(i))
            keptSelected.push_back(int(kept.size()));
        kept.push_back(list.row(i));
    }
    // The old selection holds indexes into the old rows. It is cleared before they are replaced
    // and then set again from the new indexes.
    main_.ClearSelection();
    list.setRows(std::move(kept));
    for (int row : keptSelected)
        main_.setRowSelected(row, true);
    main_.aimGallery(newCurrent);
    // Thumbnail pages index the list; their rows moved.
    main_.invalidateThumbnails();
}

std::shared_ptr<TaggedMoves> FileToolCommands::startTaggedMoves()
{
    // A move run cut short before carries its tags first.
    const MoveRecovery left = FinishInterruptedMoves(TagRegistryFile());
    // Problems left from the earlier run are shown, but they do not hold up the new one.
    for (const std::string& problem : left.problems)
        main_.dialogs().showMessage(toQ(problem));
    // Shared, because the worker's step and the finish on the window both use it.
    return std::make_shared<TaggedMoves>(TagRegistryFile(), tagMover_);
}

void FileToolCommands::finishTaggedMoves(TaggedMoves& tagged, std::string error)
{
    // finish() runs even when an error came up during the moves; that earlier error is then the
    // one shown, so the user gets a single message.
    if (const Outcome carried = tagged.finish(); !carried && error.empty())
        error = carried.text();
    if (!error.empty())
        main_.dialogs().showMessage("The tags of the moved files could not be carried over: " + toQ(error));
}
std::vector<std::string> FileToolCommands::selectedPathsLastFirst() const
{
    const std::vector<int> rows = main_.selectedRows();
    std::vector<std::string> paths;
    // Walks the rows from the bottom up, so files are handled last first. The callers that ask a
    // question turn the order round again, so that it names the files as the list shows them.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        paths.push_back(main_.fileList().fullPath(*it));
    return paths;
}

namespace {

// The line that ends a run: "complete" or "stopped", with what went wrong.
QString endOfRun(const QString& operation, bool stopped, int skipped, size_t failed, bool countSkipped)
{
    const QString how = stopped ? QStringLiteral("stopped") : QStringLiteral("complete");
    if (failed == 0 && skipped == 0)
        return stopped ? operation + " operation stopped" : QStringLiteral("Copy operation complete");
    // A copy stopped with 2 skipped and 1 failed reads "Copy operation stopped: 2 skipped, 1
    // failed". Move and delete have no skips and leave that part out.
    if (countSkipped)
        return QString("%1 operation %2: %3 skipped, %4 failed").arg(operation, how).arg(skipped).arg(failed);
    return QString("%1 operation %2: %3 failed").arg(operation, how).arg(failed);
}

} // namespace

void FileToolCommands::actListViewCopyToExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    const std::vector<int> rows = main_.selectedRows();
    if (rows.empty())
        return;
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    std::vector<std::string> paths;
    for (int row : rows)
        paths.push_back(main_.fileList().fullPath(row));
    // This and several are worked out before the call, because paths is moved from in its
    // arguments.
    const int last = int(paths.size()) - 1;
    const bool several = paths.size() > 1;
    runOnFiles("Copy To", std::move(paths), last, copyStep(pathFromQ(folder), true, several),
               [this](const Run& run, bool stopped) {
                   main_.setStatus(endOfRun("Copy", stopped, run.skipped, run.failures.size(), true));
                   reportFailures("These files could not be copied:", run.failures);
               });
}

void FileToolCommands::actListViewMoveToExecute()
{
    if (FileOpsRunGuard::running(main_) || main_.selectedRows().empty())
        return;
    // The folder comes first, so that the question can name it.
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    std::vector<std::string> paths = selectedPathsLastFirst();
    if (!main_.dialogs().askQuestion(Confirmation("Are You Sure?", moveConsequence({paths.rbegin(), paths.rend()}, folder))))
        return;
    const int last = int(paths.size()) - 1;
    // Only after the question is answered, so a cancelled move does not touch the tag journal.
    std::shared_ptr<TaggedMoves> tagged = startTaggedMoves();
    // The worker notes each file's tags in the journal that the end closes: Stop waits for it.
    runOnFiles("Move To", std::move(paths), last, moveStep(pathFromQ(folder), true, tagged),
               [this, tagged](const Run& run, bool stopped) {
                   // gone holds just the files really moved, so after Stop the rows of the others
                   // stay in the list.
                   removeRowsOf(run.gone);
                   finishTaggedMoves(*tagged, run.tagError);
                   main_.filesChanged({run.moves, {}});
                   main_.setStatus(endOfRun("Move", stopped, 0, run.failures.size(), false));
                   reportFailures("These files could not be moved:", run.failures);
               }, true);
}

void FileToolCommands::actListViewDeleteSelectedExecute()
{
    if (FileOpsRunGuard::running(main_) || main_.selectedRows().empty())
        return;
    std::vector<std::string> paths = selectedPathsLastFirst();
    if (!main_.dialogs().askQuestion(Confirmation("Are You Sure?", deleteConsequence({paths.rbegin(), paths.rend()}))))
        return;
    const int last = int(paths.size()) - 1;
    runOnFiles("Delete", std::move(paths), last, removeStep(true), [this](const Run& run, bool stopped) {
        removeRowsOf(run.gone);
        // The second list is for files that went away without a new path; a move fills the first
        // one with its pairs.
        main_.filesChanged({{}, run.gone});
        main_.setStatus(endOfRun("Delete", stopped, 0, run.failures.size(), false));
        reportFailures("These files could not be deleted:", run.failures);
    });
}

void FileToolCommands::actFileTrashExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    // On the picture pages the picture on show is meant; in the list, the selected rows.
    const bool onePicture = main_.viewPage() != ViewPage::List;
    // Noted before the run, as showAfterRemoval needs the row the picture had in the old list.
    const int p = onePicture ? currentPictureRow() : -1;
    std::vector<std::string> paths;
    if (onePicture && p >= 0)
        paths.push_back(main_.fileList().fullPath(p));
    else if (!onePicture)
        paths = selectedPathsLastFirst();
    // Also reached on a picture page with nothing to show, where p is -1. No question is asked
    // before trashing.
    if (paths.empty())
        return;
    const int last = int(paths.size()) - 1;
    runOnFiles("Move to Trash", std::move(paths), last, trashStep(),
               [this, onePicture, p](const Run& run, bool stopped) {
                   removeRowsOf(run.gone);
                   // Its thumbnails go as for a delete; its tags stay, as the trash may give it back.
                   main_.filesChanged({{}, run.gone});
                   // A picture that could not be trashed is still in its row, so the view is left
                   // where it is.
                   if (onePicture && !run.gone.empty())
                       showAfterRemoval(p, false);
                   const size_t failed = run.failures.size();
                   // Put together from parts: three files gone and one failed in a stopped run
                   // read "Moved 3 files to the Trash before Stop; 1 could not be moved".
                   QString text = QStringLiteral("Moved %1 to the Trash").arg(run.gone.size() == 1
                                                                                 ? QStringLiteral("1 file")
                                                                                 : QStringLiteral("%1 files").arg(run.gone.size()));
                   if (stopped)
                       text += QStringLiteral(" before Stop");
                   if (failed > 0)
                       text += QStringLiteral("; %1 could not be moved").arg(failed);
                   main_.setStatus(text);
                   reportFailures("These files could not be moved to the Trash:", run.failures);
               });
}

int FileToolCommands::currentPictureRow()
{
    // On the gallery page the picture on show is the one the user means, even when a
    // different row was selected in the list view before the page was switched.
    const int shown = main_.state().FCurrentIndex;
    // An index outside the list falls through to the selected row, which is negative when there is
    // none; callers test for that.
    if (main_.viewPage() == ViewPage::Gallery && main_.fileList().validIndex(shown))
        return shown;
    return main_.selectedRow();
}

void FileToolCommands::actGalleryCopyToExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    const int row = currentPictureRow();
    if (row < 0)
        return;
    const std::string path = main_.fileList().fullPath(row);
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    // A single file has no progress to count, hence -1, and the question is told that no further
    // files follow.
    runOnFiles("Copy To", {path}, -1, copyStep(pathFromQ(folder), false, false), [this, path, folder](const Run& run, bool) {
        // Stop came before the file was begun, so there is nothing to report.
        if (run.worked == 0)
            return;
        // A skip needs its own branch: it leaves failures empty, and reportFailures would show
        // nothing.
        if (run.last.ok())
            main_.setStatus("Copied file " + pathToQ(nameOf(path)) + " to " + folder);
        else if (run.skipped > 0)
            main_.setStatus("Skipped file " + pathToQ(nameOf(path)));
        else
            reportFailures("This file could not be copied:", run.failures);
    });
}

void FileToolCommands::actGalleryDeleteCurrentExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    const int p = currentPictureRow();
    if (p < 0)
        return;
    // The path is fixed before the question and used by the finish too, so the file asked about is
    // the one deleted and taken off the list.
    const std::string path = main_.fileList().fullPath(p);
    if (!main_.dialogs().askQuestion(Confirmation("Are you sure?", deleteConsequence({path}))))
        return;
    runOnFiles("Delete", {path}, -1, removeStep(false), [this, p, path](const Run& run, bool) {
        if (run.worked == 0)
            return;
        // The file is still there, so its row and the view are kept.
        if (!run.failures.empty()) {
            reportFailures("This file could not be deleted:", run.failures);
            return;
        }
        main_.setStatus("Deleted file " + pathToQ(nameOf(path)));
        main_.filesChanged({{}, {path}});
        removeRowsOf({path});
        // Follows removeRowsOf, whose new rows and gallery index it builds on; p is still the row
        // from before the removal.
        showAfterRemoval(p, false);
    });
}

void FileToolCommands::actGalleryMoveToExecute()
{
    if (FileOpsRunGuard::running(main_))
        return;
    const int p = currentPictureRow();
    if (p < 0)
        return;
    // The folder comes first, so that the question can name it.
    const QString folder = main_.dialogs().getExistingDirectory(QString(), QString());
    if (folder.isEmpty())
        return;
    const std::string path = main_.fileList().fullPath(p);
    if (!main_.dialogs().askQuestion(Confirmation("Are you sure?", moveConsequence({path}, folder))))
        return;
    std::shared_ptr<TaggedMoves> tagged = startTaggedMoves();
    runOnFiles("Move To", {path}, -1, moveStep(pathFromQ(folder), false, tagged),
               [this, p, path, folder, tagged](const Run& run, bool) {
        // Comes before the early return, so the tag run is closed for a failed or stopped move as
        // well.
        finishTaggedMoves(*tagged, run.tagError);
        // No moves can also mean a result that was ok without moving anything; reportFailures is
        // then silent and the row stays.
        if (run.worked == 0 || run.moves.empty()) {
            reportFailures("This file could not be moved:", run.failures);
            return;
        }
        main_.setStatus("Moved file " + pathToQ(nameOf(path)) + " to " + folder);
        removeRowsOf({path});
        main_.filesChanged({run.moves, {}});
        showAfterRemoval(p, true);
    }, true);
}

void FileToolCommands::showAfterRemoval(int p, bool moved)
{
    // Goes to the picture before the removed one: p = 3 selects row 2. For p = 0 nothing is
    // selected here, and the index may come from the one removeRowsOf set, the row that moved up
    // into place.
    if (p > 0)
        main_.selectRow(p - 1, true);
    const int selected = main_.selectedRow();
    // The selection wins over the gallery's own index, which only steps in when no row is
    // selected.
    int index = selected >= 0 ? selected : main_.state().FCurrentIndex;
    const int count = main_.fileList().count();
    if (index == -1 && count > 0)
        index = 0;
    // The kept index may now lie past the end of the shorter list.
    if (index >= count)
        index = count > 0 ? count - 1 : 0;
    // Called for an emptied list too, with 0 or a negative index.
    main_.showPicture(index);

    // The rows changed (removeRowsOf): the pages start from the first picture.
    main_.invalidateThumbnails(true);
    const bool thumbnails = main_.viewPage() == ViewPage::Thumbs;
    // A move starts the thumbnails again from whichever page is open; a delete or trashing does so
    // only while the thumbnails are on show.
    if (moved || thumbnails)
        main_.startThumbnailsOver(QStringLiteral("Thumbnail View"));
    if (thumbnails) {
        // The selection made above has served to choose the picture and is dropped before the page
        // is built again.
        main_.ClearSelection();
        main_.BuildThumbnailPage();
    }
}

} // namespace kalmora
