/*
 * Runs the set commands of the main window: the export dialog with its remembered settings, the
 * import of sets into categories, and the loading of a list file as the working list. Import is a
 * chain of jobs: readSet reads one set file, importSet examines its pictures, setImported writes
 * the result and calls readSet for the next set, until endImport saves and shows the sums. Workers
 * touch only copies and post their findings, so the collection, the Import state and the widgets
 * are used from posted or done callbacks. The busy flag spans a whole import or load and is
 * cleared by end.
 */
#include "interchange/ui/SorvaneCommands.h"

#include "collection/ui/CollectionCommands.h"
#include "foundation/BigIniFile.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "interchange/SetFile.h"
#include "interchange/SetImport.h"
#include "interchange/ui/TfrmDLGExportToSorvane.h"
#include "pictures/FileTypes.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <system_error>
#include <unordered_set>

namespace kalmora {
namespace {

using namespace sets;

const std::string kExport = "Export";

QString fileNameOnly(const std::string& path) { return pathToQ(collection::fileNameOf(path)); }

QString pictures(size_t n) { return n == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(n); }

QString importSummary(const SetImportCounts& c)
{
    QString text = QStringLiteral("%1 added; skipped %2 missing and %3 already in their category.")
                       .arg(pictures(c.added), pictures(c.missing), pictures(c.present));
    // Adds a paragraph such as "2 pictures could not be read:" with one name per line, and nothing
    // when the list is empty.
    const auto listed = [&](const QString& what, const std::vector<std::string>& names) {
        if (names.empty())
            return;
        text += QStringLiteral("\n\n%1 %2:").arg(pictures(names.size()), what);
        for (const std::string& n : names)
            text += QLatin1Char('\n') + pathToQ(n);
    };
    listed(QStringLiteral("not added, their entries would be longer than a collection line can hold"), c.tooLong);
    listed(QStringLiteral("could not be read"), c.unreadable);
    return text;
}

// What a worker found out about one picture of a set: whether it is there and, unless the
// category holds it already, its CRC and size.
struct PictureRead {
    bool exists = false;
    bool read = false;
    CollectionEnvironment::FileFacts facts;
    // Carries an exception from the worker to the window's thread, where it is rethrown inside
    // TakeSetPicture and handled as if the file had been read there.
    std::exception_ptr failure;
};

FileRow listRow(const std::string& path)
{
    FileRow row;
    row.fileName = collection::fileNameOf(path);
    row.folder = collection::folderOf(path);
    // The description is looked up by the lower-cased extension, so .JPG and .jpg get the same
    // type.
    row.type = FileTypeDescription(LowerAscii(ExtractFileExt(path)));
    row.icon = traitsOf(ListOrigin::SetFile).icon;
    return row;
}

} // namespace

// An import in progress: the chosen sets, the one in hand and the sums so far.
struct SorvaneCommands::Import {
    QStringList chosen;
    qsizetype index = 0;
    SetImportCounts total;
    std::vector<std::string> unreadableSets;
    // The set in hand, taken into this collection.
    std::string setFile;
    // Not owned. Together with openPath it identifies the collection the set began on, and
    // sameCollection must confirm it before the appender is used again.
    CollectionFile* file = nullptr;
    std::string openPath;
    // Present only while the pictures of one set are being taken. Callbacks that find it empty do
    // nothing.
    std::optional<CategoryAppender> appender;
    // Sums of the set in hand; setImported adds them to total and clears them for the next set.
    SetImportCounts counts;
};

SorvaneCommands::SorvaneCommands(MainContext& main, CollectionCommands& collections, QObject* parent)
    : QObject(parent), main_(main), collections_(collections), exportEnvironment_(&SetExportEnvironment::system)
{
}

// The callbacks of a job capture this, so a running job has to be let go before the members
// disappear.
SorvaneCommands::~SorvaneCommands() { main_.jobs().abandon(job_); }

void SorvaneCommands::end()
{
    job_ = 0;
    // Cleared before the signal, so that a slot connected to finished can start the next command
    // at once.
    busy_ = false;
    emit finished();
}

void SorvaneCommands::actCollectionCatToSetsExecute()
{
    TfrmDLGExportToSorvane dialog(main_.dialogs(), main_.jobs(), main_.window());
    dialog.setEnvironment(exportEnvironment_());
    TBigIniFile settings(main_.state().FSettingsFile);
    SetExportFields f;
    f.setLibFile = settings.ReadString(kExport, "Sorvane_SetLibFilename", "");
    f.outputDir = settings.ReadString(kExport, "Sorvane_OutputDir", "");
    f.overwrite = settings.ReadBool(kExport, "Sorvane_Overwrite", true);
    f.generateSetLib = settings.ReadBool(kExport, "Sorvane_GenerateSetLib", true);
    // An open collection takes precedence; the file remembered from the last export is offered
    // only when none is open.
    f.collectionFile = collections_.collectionFile().empty()
                           ? settings.ReadString(kExport, "Sorvane_LastCollectFile", "")
                           : collections_.collectionFile();
    dialog.setValues(f);
    if (main_.dialogs().exec(dialog) != QDialog::Accepted)
        return;
    f = dialog.values();
    try {
        // Read afresh: another window may have written the settings while the dialog was open.
        ChangeIniFile(main_.state().FSettingsFile, [&f](TBigIniFile& ini) {
            ini.WriteString(kExport, "Sorvane_SetLibFilename", f.setLibFile);
            ini.WriteString(kExport, "Sorvane_OutputDir", f.outputDir);
            ini.WriteBool(kExport, "Sorvane_Overwrite", f.overwrite);
            ini.WriteBool(kExport, "Sorvane_GenerateSetLib", f.generateSetLib);
            ini.WriteString(kExport, "Sorvane_LastCollectFile", f.collectionFile);
        });
    } catch (const IniFileError& e) {
        main_.dialogs().showMessage(QStringLiteral("The export settings were not saved: %1").arg(pathToQ(e.what())));
    }
}

void SorvaneCommands::actCollectionSetToCatExecute()
{
    if (busy_ || collections_.busy())
        return;
    // Set before any dialog opens, so that a command arriving while one is shown is turned away by
    // the check above. Each early return from here on has to clear it again.
    busy_ = true;
    if (collections_.collectionFile().empty()) {
        main_.dialogs().showMessage(QStringLiteral("Please load a .Kalmora file first!"));
        collections_.actFileNewExecute();
    }
    const QStringList chosen = main_.dialogs().getOpenFileNames(
        QStringLiteral("Select Set Files"), lastSetFolder_.isEmpty() ? QDir::homePath() : lastSetFolder_,
        QStringLiteral("Sorvane Set Files (*.set)"));
    if (chosen.isEmpty()) {
        busy_ = false;
        return;
    }
    lastSetFolder_ = QFileInfo(chosen.first()).absolutePath();

    // The maximum is the index of the last set: three chosen files give 2.
    main_.progressStart(int(chosen.size()) - 1);
    main_.progressStep(0);
    import_ = std::make_unique<Import>();
    import_->chosen = chosen;
    readSet();
}

void SorvaneCommands::readSet()
{
    Import& im = *import_;
    // The chain of jobs ends here, once index has moved past the last chosen file.
    if (im.index >= im.chosen.size()) {
        endImport();
        return;
    }
    im.setFile = pathFromQ(im.chosen[im.index]);
    struct Read {
        bool exists = false;
        SetContents set;
        std::string error;
    };
    // Shared by both callbacks of the job. The worker fills a local Read and moves it over in a
    // post, so the shared one is touched only by callbacks; done relies on that post having run.
    auto read = std::make_shared<Read>();
    JobSpec spec;
    spec.name = QStringLiteral("Import Sets");
    spec.hold = JobHold::Nothing;
    spec.progressMax = int(im.chosen.size()) - 1;
    // Shows the last finished set while this one is read: index 2 gives 1, and index 0 stays at 0
    // instead of going to -1.
    spec.work = [file = im.setFile, read, shown = int(std::max<qsizetype>(0, im.index - 1))](JobControl& job) {
        job.setProgress(shown);
        job.at(file);
        Read r;
        r.exists = FileExists(file);
        if (r.exists) {
            try {
                r.set = ReadSetFile(file);
            } catch (const IniFileError& e) {
                r.error = e.what();
            }
        }
        job.post([read, r = std::move(r)]() mutable { *read = std::move(r); });
    };
    spec.done = [this, read](bool stopped) {
        job_ = 0;
        Import& im = *import_;
        if (stopped)
            return endImport();
        if (!read->exists) {
            ++im.index;  // a set that is gone is passed over without a word
            return readSet();
        }
        // The error waits for the summary and does not end the import. The set's contents are
        // empty then, so its category is named after the file.
        if (!read->error.empty())
            im.unreadableSets.push_back(read->error);
        const std::string category = CategoryOfSet(read->set, im.setFile);
        collections_.addCategoryName(category);
        im.file = collections_.collection();
        // Without a category name or an open collection there is nothing to append to. setImported
        // copes with the empty appender and goes on to the next set.
        if (category.empty() || !im.file)
            return setImported(false);
        // Recorded before the pictures are examined, as the collection can be closed or replaced
        // while the job runs.
        im.openPath = collections_.collectionFile();
        try {
            im.appender.emplace(*im.file, category, main_.state().FUseRelativePaths);
        } catch (const IniFileError& e) {
            // A collection that cannot be written would fail for the following sets too, so the
            // whole import ends here and not just this set.
            main_.dialogs().showMessage(
                QStringLiteral("The collection file could not be written: %1").arg(pathToQ(e.what())));
            return endImport();
        }
        importSet(category, read->set.paths());
    };
    job_ = main_.jobs().start(std::move(spec));
}

void SorvaneCommands::importSet(const std::string& category, const std::vector<std::string>& paths)
{
    Import& im = *import_;
    const bool relative = main_.state().FUseRelativePaths;
    // The pictures the category holds already need no reading: they are counted as there.
    std::unordered_set<std::string> held;
    for (const std::string& entry : im.file->readCategory(category).entries)
        held.insert(PathKey(entry));
    JobSpec spec;
    spec.name = QStringLiteral("Import Sets");
    spec.hold = JobHold::Nothing;
    spec.progressMax = int(im.chosen.size()) - 1;
    // Whatever the worker needs is copied into the lambda, including the function that reads the
    // facts. It captures this only for the posted callbacks and must not reach the import state or
    // the collection directly.
    spec.work = [this, paths, held = std::move(held), relative, collection = im.file->path(),
                 facts = im.file->environment().fileFacts, name = fileNameOnly(im.setFile),
                 index = int(im.index)](JobControl& job) {
        job.setProgress(std::max(0, index - 1));
        const size_t last = paths.empty() ? 0 : paths.size() - 1;
        for (size_t j = 0; j < paths.size() && !job.stopRequested(); ++j) {
            // Both numbers count from zero: ten pictures run from "File [0 of 9]" to "File [9 of
            // 9]".
            job.post([this, name, j, last] {
                main_.setStatus(QStringLiteral("Processing (%1) File [%2 of %3]").arg(name).arg(j).arg(last));
            });
            const std::string& path = paths[j];
            PictureRead r;
            job.at(path);
            r.exists = FileExists(path);
            // The path is brought into the form in which the category stores it. With relative
            // paths in use, comparing the full path with the held entries would miss pictures
            // already there, and they would be read for nothing.
            const std::string entry = relative ? collection::relativeEntry(collection, path) : path;
            if (r.exists && !held.count(PathKey(entry))) {
                r.read = true;
                // Caught here so that one bad picture does not end the job; the next picture is
                // examined as usual.
                try {
                    r.facts = facts(path);
                } catch (...) {
                    r.failure = std::current_exception();
                }
            }
            job.post([this, path, r] {
                Import& im = *import_;
                // Posts queued before the job noticed the stop still arrive after the appender was
                // dropped, and have to be ignored.
                if (!im.appender)
                    return;
                if (!sameCollection()) {
                    // The collection was closed or replaced meanwhile: nothing of the set is written.
                    im.appender.reset();
                    main_.jobs().stop(job_);
                    return;
                }
                if (!r.exists) {
                    ++im.counts.missing;
                    return;
                }
                // The same routine serves importSet of SetImporter, so both ways of importing
                // count alike. The callback only hands over what the worker found and reads no
                // file on the window's thread.
                TakeSetPicture(*im.appender, path, [&] {
                    if (r.failure)
                        std::rethrow_exception(r.failure);
                    // Such a picture has no facts to store. The exception makes TakeSetPicture
                    // list it as unreadable, where returning the default facts would record a
                    // wrong CRC and size.
                    if (!r.read)  // held when the set began, gone from the category since
                        throw std::system_error(std::make_error_code(std::errc::operation_canceled), "not read");
                    return r.facts;
                }, im.counts);
            });
        }
        job.setProgress(index);
    };
    spec.done = [this](bool stopped) {
        job_ = 0;
        setImported(stopped);
    };
    job_ = main_.jobs().start(std::move(spec));
}

void SorvaneCommands::setImported(bool stopped)
{
    Import& im = *import_;
    // The collection is checked again because it can change after the last picture was taken.
    // Without an appender, or with one nothing touched, there is nothing to write.
    if (im.appender && im.appender->touched() && sameCollection()) {
        try {
            im.appender->flush();
        } catch (const IniFileError& e) {
            main_.dialogs().showMessage(
                QStringLiteral("The collection file could not be written: %1").arg(pathToQ(e.what())));
            // Returning before the counts are added to total keeps the summary from reporting
            // pictures as added that never reached the file.
            im.appender.reset();
            return endImport();
        }
    }
    // Dropped before the next set, which makes an appender of its own for its category.
    im.appender.reset();
    im.total += im.counts;
    im.counts = {};
    main_.progressStep(int(im.index));
    main_.setStatus(QStringLiteral("Processing File...") + fileNameOnly(im.setFile));
    ++im.index;
    // A stop is honoured only after the flush above, so the pictures taken before it stay in the
    // collection.
    if (stopped)
        endImport();
    else
        readSet();
}

bool SorvaneCommands::sameCollection() const
{
    // The pointer alone would not do: a new collection can be created at the address of a deleted
    // one, and one object may come to stand for another file.
    return collections_.collection() == import_->file && collections_.collectionFile() == import_->openPath;
}

void SorvaneCommands::endImport()
{
    collections_.actFileSaveExecute();
    main_.progressStep(0);
    // Taken out of the import so that import_ can be released before the message is shown. Callers
    // must not use their reference to the import after this method returns.
    SetImportCounts total = std::move(import_->total);
    for (const std::string& e : import_->unreadableSets)
        total.unreadable.push_back(e);
    import_.reset();
    main_.dialogs().showMessage(importSummary(total));
    // Comes last, so busy stays true while the summary is shown.
    end();
}

void SorvaneCommands::actToolsLoadSetFileExecute() { loadAsWorkingList(ListFile::Set); }

void SorvaneCommands::actToolsLoadsvBrowseAddExecute() { loadAsWorkingList(ListFile::BrowseAdd); }

void SorvaneCommands::loadAsWorkingList(ListFile kind)
{
    if (busy_)
        return;
    const bool isSet = kind == ListFile::Set;
    const QString chosen = main_.dialogs().getOpenFileName(
        isSet ? QStringLiteral("Open a Sorvane .Set Files") : QStringLiteral("Open a svBrowse Add Files"),
        lastSetFolder_.isEmpty() ? QDir::homePath() : lastSetFolder_,
        isSet ? QStringLiteral("Sorvane Set Files (*.set)") : QStringLiteral("Sorvane Extra's Browse Add Files (*.svBrowseAdd)"));
    if (chosen.isEmpty())
        return;
    busy_ = true;
    lastSetFolder_ = QFileInfo(chosen).absolutePath();
    const std::string listFile = pathFromQ(chosen);

    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.fileList().clear();
    main_.ClearSelection();

    // Filled by posted callbacks and emptied by done, not by the worker itself, so it needs no
    // lock.
    auto loaded = std::make_shared<std::vector<FileRow>>();
    JobSpec spec;
    spec.name = QStringLiteral("Load List");
    spec.hold = JobHold::List;  // the list stays empty until the file is read
    spec.work = [this, listFile, isSet, loaded](JobControl& job) {
        std::vector<std::string> paths;
        job.at(listFile);
        try {
            paths = isSet ? ReadSetFile(listFile).paths() : ReadBrowseAddFile(listFile);
        } catch (const IniFileError& e) {
            // The message is posted because widgets belong to the window's thread. The paths stay
            // empty, so the loop does nothing and the list ends up empty. A file that does not
            // exist gives the same empty list without a message.
            job.post([this, error = std::string(e.what())] {
                main_.dialogs().showMessage(QStringLiteral("The file could not be read: %1").arg(pathToQ(error)));
            });
        }
        job.post([this, last = int(paths.size()) - 1] { main_.progressStart(last); });
        for (size_t i = 0; i < paths.size() && !job.stopRequested(); ++i) {
            std::optional<FileRow> row;
            job.at(paths[i]);
            // An empty path comes from a set entry without a bar. It gets no row, and neither does
            // a file that is gone, but the progress below still advances for both.
            if (!paths[i].empty() && FileExists(paths[i]))
                row = listRow(paths[i]);
            // Mutable, because the row is moved out of the lambda; a const capture would be
            // copied.
            job.post([this, i, loaded, row = std::move(row)]() mutable {
                if (row)
                    loaded->push_back(std::move(*row));
                main_.progressStep(int(i));
                main_.setStatus(QStringLiteral("Collateing files from set file.... %1").arg(i));
            });
        }
    };
    spec.done = [this, listFile, loaded](bool stopped) {
        // A stopped load keeps the rows read so far.
        main_.replaceList(std::move(*loaded), ListOrigin::SetFile);
        // A stopped load leaves the last progress text in the status line, as the list is
        // incomplete.
        if (!stopped)
            main_.setStatus(QStringLiteral("Set Load Sucessful of ") + fileNameOnly(listFile));
        // Called after the list is in place, so whoever waits for finished finds the rows there.
        end();
    };
    job_ = main_.jobs().start(std::move(spec));
}

} // namespace kalmora
