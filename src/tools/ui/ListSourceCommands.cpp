/*
 * Turns a text file of paths into the working list, and the list back into such a file. Each
 * command asks for a file name, then gives a work lambda and a done lambda to the same OwnedJob,
 * so a load and a save started here cannot overlap. The work lambdas pass window updates, messages
 * and results on through job.post; a load's rows reach its done lambda in a shared struct.
 */
#include "tools/ui/ListSourceCommands.h"

#include "workspace/JobListProgress.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tools/TextList.h"

namespace kalmora {

ListSourceCommands::ListSourceCommands(MainContext& main, QObject* parent) : QObject(parent), main_(main) {}

void ListSourceCommands::actToolsLoadListFileExecute()
{
    // Tested before the dialog opens, so no file is chosen for a job that could not start; busy()
    // also covers jobs started by other commands.
    if (job_.running() || main_.jobs().busy())
        return;
    const QString file = main_.dialogs().getOpenFileName(QStringLiteral("Load a text file into the file list"),
                                                         pathToQ(main_.state().FLastBrowsedPath),
                                                         QStringLiteral("Text Files (*.txt)"));
    if (file.isEmpty())
        return;
    struct Loaded {
        bool read = false;
        std::string error;
        std::vector<FileRow> rows;
    };
    // Shared by the posted lambdas and spec.done, because this method returns while the job still
    // needs it. read stays false until the rows are handed over, and that flag alone decides
    // whether the list is replaced.
    auto loaded = std::make_shared<Loaded>();
    JobSpec spec;
    spec.name = QStringLiteral("Load List");
    spec.work = [&main = main_, listFile = pathFromQ(file), loaded](JobControl& job) {
        // Read first: a file that cannot be read leaves the working list as it was.
        job.at(listFile);
        Result<std::vector<std::string>> read = ReadTextList(listFile);
        if (!read) {
            job.post([loaded, error = read.outcome().text()] { loaded->error = error; });
            return;
        }
        const std::vector<std::string>& lines = read.value();
        job.post([&main] {
            main.showViewPage(ViewPage::List);
            main.SyncViewStyleButtons();
            main.ClearSelection();
            main.fileList().clear();
        });
        std::vector<FileRow> rows;
        rows.reserve(lines.size());
        JobListProgress progress(job, main, int(lines.size()) - 1);
        FileRow row;
        ExistingFileRows maker(traitsOf(ListOrigin::TextList).icon);
        // Stop only ends the collecting: the rows gathered so far are still handed over with read
        // set, so a stopped load leaves a partial list. The old one was already cleared above.
        for (size_t i = 0; i < lines.size() && !job.stopRequested(); ++i) {
            job.at(lines[i]);
            // A line for which rowOf returns false adds no row, so the list can be shorter than
            // the file. row is reused, as push_back copies it.
            if (maker.rowOf(lines[i], row))
                rows.push_back(row);
            progress.step(int(i), QStringLiteral("Collateing files from text file.... "));
        }
        // mutable lets the captured rows be moved out; in a const lambda the std::move would
        // quietly copy them.
        job.post([loaded, rows = std::move(rows)]() mutable {
            loaded->read = true;
            loaded->rows = std::move(rows);
        });
    };
    spec.done = [this, loaded](bool) {
        if (!loaded->read) {
            if (!loaded->error.empty())
                main_.dialogs().showMessage(toQ(loaded->error));
            return;
        }
        main_.replaceList(std::move(loaded->rows), ListOrigin::TextList);
        main_.setStatus(QStringLiteral("Completed Text File Load"));
        main_.progressDone();
    };
    job_.start(main_.jobs(), std::move(spec));
}

void ListSourceCommands::actToolsSaveListToFileExecute()
{
    if (job_.running() || main_.jobs().busy())
        return;
    const QString file = main_.dialogs().getSaveFileName(QStringLiteral("Save file list to a text file"),
                                                         pathToQ(main_.state().FLastBrowsedPath),
                                                         QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt"));
    if (file.isEmpty())
        return;
    JobSpec spec;
    spec.name = QStringLiteral("Save List");
    // The capture copies the rows, so the worker writes the list as it stood when the command ran,
    // whatever happens to it meanwhile.
    spec.work = [&main = main_, listFile = pathFromQ(file), rows = main_.fileList().rows()](JobControl& job) {
        std::vector<std::string> paths;
        paths.reserve(rows.size());
        JobListProgress progress(job, main, int(rows.size()) - 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            paths.push_back(rows[i].fullPath());
            progress.step(int(i), QStringLiteral("Processing... "));
        }
        // Stopped, the file is left as it was rather than written with part of the list.
        if (job.stopRequested())
            return;
        job.at(listFile);
        if (const Outcome written = WriteTextList(listFile, paths); !written)
            job.post([&main, error = written.text()] { main.dialogs().showMessage(toQ(error)); });
    };
    // The flag is ignored because the progress display has to be ended after a written, a failed
    // and a stopped save alike.
    spec.done = [this](bool) { main_.progressDone(); };
    job_.start(main_.jobs(), std::move(spec));
}

} // namespace kalmora
