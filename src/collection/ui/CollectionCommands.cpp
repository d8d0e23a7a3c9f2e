/*
 * Runs the file, category and entry commands on one open collection. The session holds the store
 * behind the file, and the panel holds the category names as shown: opening fills the panel from
 * the store, and saving writes the panel's names back. Store access mostly goes through
 * session_->read and session_->write, whose false result ends a command early. busy_ is set while
 * a long job runs and turns commands away until the job's finished signal clears it. Dialogs let
 * events run, so commands ask isOpen() again after one.
 */
#include "collection/ui/CollectionCommands.h"

#include "collection/CollectionRelink.h"
#include "collection/ScanJournal.h"
#include "collection/TextLines.h"
#include "collection/ui/CategoriesPanel.h"
#include "collection/ui/CollectionSession.h"
#include "collection/ui/TfrmDLGCat.h"
#include "collection/ui/TfrmDLGCatProp.h"
#include "collection/ui/TfrmDLGCollectionProperties.h"
#include "collection/ui/VerifyJob.h"
#include "collection/ui/WholeListJob.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "workspace/MainContext.h"
#include "platform/Platform.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCollator>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <algorithm>

namespace kalmora {

namespace {

const QString kFilter = QStringLiteral("Kalmora Files (*.Kalmora)");
const QString kSuffix = QStringLiteral("Kalmora");
const QString kSure = QStringLiteral("Are You Sure?");

} // namespace

CollectionCommands::CollectionCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main), session_(std::make_unique<CollectionSession>(main)),
      categories_(std::make_unique<CategoriesPanel>())
{
    // When the session reports that it reverted, the names on show may no longer match the store,
    // so they are read again.
    connect(session_.get(), &CollectionSession::reverted, this, &CollectionCommands::reloadCategories);
    connect(categories_.get(), &CategoriesPanel::doubleClicked, this, &CollectionCommands::lbCategoriesDblClick);
}

CollectionCommands::~CollectionCommands()
{
    // The jobs first: they hold a part of the store, and nothing may answer their signals now.
    main_.jobs().abandon(missingJob_);
    // Both jobs were handed *session_, so they have to go before the session is reset below.
    // Deleting a null pointer does nothing, so no test is needed.
    delete listJob_.data();
    delete verifyJob_.data();
    session_.reset();
}

QWidget* CollectionCommands::categoriesPanel()
{
    // The buttons are added on request and not in the constructor, so main_.action() is first
    // asked when the panel is wanted.
    attachToolbarActions();
    return categories_->panel();
}

QListWidget* CollectionCommands::lbCategories() const { return categories_->list(); }

void CollectionCommands::attachToolbarActions()
{
    // This runs on each request for the panel; without the flag the buttons would be added again.
    // The flag is set only once a toolbar exists, so a call that finds none can be repeated later.
    if (toolbarAttached_ || !categories_->toolbar())
        return;
    toolbarAttached_ = true;
    struct Button {
        ActionId id;
        bool separatorBefore;
    };
    // The order here is the order on the toolbar. The separators make four groups: add, edit and
    // delete; properties; view; sort.
    const Button buttons[] = {
        {ActionId::actCollectionAddCat, false},        {ActionId::actCollectionEditCat, false},
        {ActionId::actCollectionDeleteCat, false},     {ActionId::actCollectionPropertiesCat, true},
        {ActionId::actCatView, true},                  {ActionId::actCatSort, true},
    };
    for (const Button& b : buttons) {
        QAction* action = main_.action(b.id);
        categories_->addToolbarAction(action, b.separatorBefore);
    }
}

// ---------------------------------------------------------------------------
// The open collection

const std::string& CollectionCommands::collectionFile() const { return session_->file(); }
bool CollectionCommands::isOpen() const { return session_->isOpen(); }
CollectionFile* CollectionCommands::collection() { return session_->store(); }
void CollectionCommands::setEnvironment(CollectionEnvironment env) { session_->setEnvironment(std::move(env)); }
const CollectionEnvironment& CollectionCommands::environment() const { return session_->environment(); }

void CollectionCommands::closeCollection()
{
    session_->close();
    categories_->setNames({});
}

// Returns nothing, so callers that need the outcome ask isOpen() afterwards. The early returns for
// a busy object, an empty path or a file that does not exist leave the present collection and its
// list alone.
void CollectionCommands::OpenCollection(const std::string& path)
{
    if (busy_ || path.empty() || !FileExists(path))
        return;
    if (session_->refuseLongPath(path))
        return;
    // After a failed bind the old names must not stay on show, as they would belong to no open
    // file.
    if (!session_->bind(path)) {
        categories_->setNames({});
        return;
    }
    main_.AddToMRU(path);
    std::vector<std::string> names;
    // If this read fails before names is assigned, the list is shown empty.
    session_->read([&] { names = session_->store()->categories(); });
    categories_->setNames(std::move(names));
    main_.showBrowserTab(BrowserTab::tsCategories);
    // Interrupted scans come first, so entries they relink are already in the store when
    // tellWhenNoEntryResolves() runs.
    offerToFinishInterruptedScans();
    tellWhenNoEntryResolves();
}

void CollectionCommands::offerToFinishInterruptedScans()
{
    // Each scan gets its own question. A no drops that scan and goes on to the next.
    for (InterruptedScan& scan : FindInterruptedScans(AbsolutePath(collectionFile()))) {
        if (!main_.dialogs().askQuestion(toQ(InterruptedScanLine(scan)) +
                                         QStringLiteral(".\n\nShould the collection's entries point to them now?"))) {
            DropInterruptedScan(scan);
            continue;
        }
        // The count is filled inside the write and reported only when the write succeeded; a
        // failure does not end the loop.
        size_t changed = 0;
        if (session_->write([&] { changed = FinishInterruptedScan(*session_->store(), scan); }))
            main_.setStatus(toQ(RelinkedLine(changed)));
    }
}

// Binds the session to the path and writes the panel's names there, so afterwards the path given
// is the open collection. It writes no entries: a save under a new name needs the file copied
// first, as saveAs() does.
bool CollectionCommands::SaveCollection(const std::string& path)
{
    // A path that is too long also closes the session. Callers that want to keep the open
    // collection must test the path beforehand.
    if (session_->refuseLongPath(path)) {
        session_->close();
        return false;
    }
    if (!session_->bind(path))
        return false;
    // The path enters the recent list once it is bound, even if the write below then fails.
    main_.AddToMRU(path);
    const bool written = session_->write([&] {
        // The names come from the panel, the working copy, so additions, renames and removals made
        // there reach the file here.
        session_->store()->writeCategories(categories_->names());
        session_->store()->update();
    });
    if (written && isOpen())
        session_->store()->stampModified();
    return written;
}

void CollectionCommands::StampModified()
{
    if (isOpen())
        session_->store()->stampModified();
}

void CollectionCommands::reloadCategories()
{
    // Stays empty when nothing is open, which clears the list.
    std::vector<std::string> names;
    if (isOpen())
        session_->read([&] { names = session_->store()->categories(); });
    categories_->setNamesKeepingSelection(std::move(names));
}

// ---------------------------------------------------------------------------
// The category list

const std::vector<std::string>& CollectionCommands::categories() const { return categories_->names(); }
bool CollectionCommands::addCategoryName(const std::string& name) { return categories_->add(name); }
int CollectionCommands::selectedCategoryIndex() const { return categories_->selectedIndex(); }
std::string CollectionCommands::selectedCategory() const { return categories_->selected(); }
void CollectionCommands::selectCategory(int row) { categories_->select(row); }

// A double click adds the selected picture to the category. The command repeats its own checks for
// busy, open and a valid picture row.
void CollectionCommands::lbCategoriesDblClick()
{
    if (selectedCategoryIndex() >= 0)
        actCollectionAddExecute();
}

// True means the name was turned down and the user has been told, so the caller must not use it.
// The refused text is the first half of the message and says what did not happen.
bool CollectionCommands::refuseLongCategoryName(const std::string& name, const QString& refused)
{
    if (collection::categoryNameFits(name))
        return false;
    main_.dialogs().showMessage(QStringLiteral("%1: a category name can be at most %2 bytes long, so that the "
                                               "collection's lines stay within the %3 bytes a line can hold.")
                                    .arg(refused)
                                    .arg(collection::kMaxCategoryName)
                                    .arg(collection::kMaxLine));
    return true;
}

// ---------------------------------------------------------------------------
// File commands

QString CollectionCommands::pickerFolder()
{
    // The open collection's folder comes first, then that of the last entry in the recent list,
    // then the home folder.
    if (!collectionFile().empty())
        return pathToQ(collection::folderOf(collectionFile()));
    const std::vector<std::string>& mru = main_.state().FMRUList;
    if (!mru.empty())
        return pathToQ(collection::folderOf(mru.back()));
    return pathToQ(HomeFolder());
}

void CollectionCommands::actFileNewExecute()
{
    if (busy_)
        return;
    // Asked before closeCollection(), because pickerFolder() looks at the open collection's file
    // first.
    const QString folder = pickerFolder();
    // Closing comes before the picker, so cancelling leaves no collection open. It also empties
    // the panel, so the SaveCollection() below writes an empty category list and not the old
    // names.
    closeCollection();
    const QString chosen = main_.dialogs().getSaveFileName(QStringLiteral("New Collection"), folder, kFilter, kSuffix);
    if (chosen.isEmpty())
        return;
    SaveCollection(pathFromQ(chosen));
    if (!isOpen())
        return;
    actFilePropertiesExecute();
    main_.tvBrowserClick();
}

void CollectionCommands::actFileOpenExecute()
{
    if (busy_)
        return;
    // Taken while the old collection is still open, so the picker starts in its folder.
    const QString folder = pickerFolder();
    closeCollection();
    const QString chosen = main_.dialogs().getOpenFileName(QStringLiteral("Open Collection"), folder, kFilter);
    if (chosen.isEmpty())
        return;
    OpenCollection(pathFromQ(chosen));
    // OpenCollection() can return without opening anything, so this is the only way to learn that
    // it failed.
    if (!isOpen()) {
        session_->close();
        return;
    }
    main_.invalidateThumbnails();
    // Selecting the first row gives the add and view commands a category to work on at once.
    if (!categories().empty())
        selectCategory(0);
}

// Does nothing lasting when the user cancels the picker for a collection without a file name,
// because isOpen() then stays false.
void CollectionCommands::save()
{
    if (collectionFile().empty())
        saveAs();
    if (!isOpen())
        return;
    // SaveCollection() can close the session or fail to bind, so both its result and isOpen()
    // count before the store is used.
    if (!SaveCollection(collectionFile()) || !isOpen())
        return;
    // SaveCollection() stamps after its own update(), so a further update() follows here.
    if (session_->write([&] { session_->store()->update(); }))
        session_->store()->stampModified();
}

void CollectionCommands::saveAs()
{
    const QString chosen =
        main_.dialogs().getSaveFileName(QStringLiteral("Save Collection As"), pickerFolder(), kFilter, kSuffix);
    if (chosen.isEmpty())
        return;
    const std::string path = pathFromQ(chosen);
    // Tested here because SaveCollection() closes the session on such a path; returning first
    // keeps the current collection open.
    if (session_->refuseLongPath(path))
        return;
    if (isOpen()) {
        // The copy carries the latest stamp; a copy that fails leaves the open collection as it was.
        if (!session_->write([&] { session_->store()->update(); }))
            return;
        // The whole file is copied because SaveCollection() writes only the category names;
        // without the copy, the new file would lack the entries and properties.
        const std::string error = collection::copyCollectionFile(collectionFile(), path);
        // An empty text means that the copy succeeded.
        if (!error.empty()) {
            main_.dialogs().showMessage(QStringLiteral("Kalmora could not copy the collection to %1.\n\n%2")
                                            .arg(inQuotes(path), toQ(error)));
            return;
        }
    }
    // From here the session is bound to the new path, and later commands change that file and not
    // the one copied from. With nothing open before, the panel's names are all that is written.
    SaveCollection(path);
}

void CollectionCommands::actFileSaveExecute()
{
    if (!busy_)
        save();
}

void CollectionCommands::actFileSaveAsExecute()
{
    if (!busy_)
        saveAs();
}

void CollectionCommands::actFilePropertiesExecute()
{
    if (busy_ || !isOpen())
        return;
    CollectionHeader header;
    if (!session_->read([&] { header = session_->store()->readHeader(); }))
        return;
    TfrmDLGCollectionProperties dlg(main_.window());
    // The fifth value, the environment's date text, is for show: nothing below reads it back. The
    // other five return to the header after OK.
    dlg.setValues({toQ(header.title), toQ(header.author), toQ(header.subject), toQ(header.createdDate),
                   toQ(environment().dateText()), joinLines(header.notes)});
    // Cancel, or a collection closed while the dialog was up, leaves the stored header as it was.
    if (main_.dialogs().exec(dlg) != QDialog::Accepted || !isOpen())
        return;
    const TfrmDLGCollectionProperties::Values edited = dlg.values();
    header.title = fromQ(edited.title);
    header.author = fromQ(edited.author);
    header.subject = fromQ(edited.subject);
    header.createdDate = fromQ(edited.createdDate);
    header.notes = textLines(edited.notes);
    session_->write([&] { session_->store()->writeHeader(header); });
}

// ---------------------------------------------------------------------------
// Categories

void CollectionCommands::countMissing(std::vector<std::string> entries, const std::string& category)
{
    // Viewing another category ends the count for the earlier one, so an old result does not
    // overwrite the newer status. An id of 0 stands for no job.
    main_.jobs().abandon(missingJob_);
    JobSpec spec;
    spec.name = QStringLiteral("View Category");
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    // The work reads only its own copies of the entries and the category; the status text is set
    // in the function given to job.post.
    spec.work = [this, entries = std::move(entries), category](JobControl& job) {
        size_t missing = 0;
        for (const std::string& e : entries) {
            // A stopped count returns before posting, so a partial number is not shown.
            if (job.stopRequested())
                return;
            job.at(e);
            // The bool adds 1 for each file not found: 3 absent out of 40 entries gives "3 of the
            // 40 pictures".
            missing += !FileExists(e);
        }
        // With nothing missing, the status line keeps what it says.
        if (missing == 0)
            return;
        job.post([this, missing, total = entries.size(), category] {
            main_.setStatus(QStringLiteral("%1 of the %2 pictures of %3 are missing: Verify Collection finds out which.")
                                .arg(missing)
                                .arg(total)
                                .arg(inQuotes(category)));
        });
    };
    spec.done = [this](bool) { missingJob_ = 0; };
    missingJob_ = main_.jobs().start(std::move(spec));
}

// ---------------------------------------------------------------------------
// Entries

bool CollectionCommands::AddToCategory(const std::string& category, const std::string& path)
{
    if (!isOpen())
        return false;
    // Read only after a successful write, which has then set it.
    CollectionFile::AddResult result = CollectionFile::AddResult::Duplicate;
    const bool ok = session_->write(
        [&] { result = session_->store()->addToCategory(category, path, main_.state().FUseRelativePaths); },
        QStringLiteral("add the picture %1 to %2").arg(pathToQ(path), inQuotes(category)));
    if (!ok)
        return false;
    if (result == CollectionFile::AddResult::TooLong) {
        main_.dialogs().showMessage(
            QStringLiteral("The picture %1 was not added to %2: its entry would be longer than the %3 bytes a "
                           "collection line can hold.")
                .arg(pathToQ(path), inQuotes(category))
                .arg(collection::kMaxLine));
        return false;
    }
    if (result == CollectionFile::AddResult::Added)
        main_.setStatus(QStringLiteral("Added - ") + pathToQ(path) + QStringLiteral(" to ") + toQ(category));
    // A duplicate also returns true, but without a status text. False means not open, a failed
    // write or an entry too long. Saving is left to the caller.
    return true;
}

bool CollectionCommands::RemoveFromCategory(const std::string& category, const std::string& text)
{
    if (!isOpen())
        return false;
    // False covers both a failed write and a text the category does not hold; only a real removal
    // sets the status.
    bool removed = false;
    if (!session_->write([&] { removed = session_->store()->removeFromCategory(category, text); }))
        return false;
    if (removed)
        main_.setStatus(QStringLiteral("Deleted - ") + pathToQ(text) + QStringLiteral(" to ") + toQ(category));
    return removed;
}

void CollectionCommands::actCollectionAddExecute()
{
    if (busy_)
        return;
    const int row = main_.selectedRow();
    const std::string category = selectedCategory();
    // The selected row is checked against the file list as well, since it is used as an index into
    // it.
    if (row < 0 || !main_.fileList().validIndex(row) || category.empty() || !isOpen())
        return;
    if (AddToCategory(category, main_.fileList().fullPath(row)))
        save();
}

void CollectionCommands::actCollectionDeleteExecute()
{
    if (busy_)
        return;
    const int row = main_.selectedRow();
    const std::string category = selectedCategory();
    if (row < 0 || !main_.fileList().validIndex(row) || category.empty())
        return;
    // Path and category are fixed before the question, so the removal applies to the picture named
    // in it, even if the selection changes meanwhile.
    const std::string path = main_.fileList().fullPath(row);
    if (!main_.dialogs().askQuestion(Confirmation(
            kSure, QStringLiteral("Remove %1 from the category \"%2\" (the picture itself stays).")
                       .arg(pathToQ(path), toQ(category)))))
        return;
    if (isOpen())
        RemoveFromCategory(category, path);
}

void CollectionCommands::actCollectionAddCatAllExecute()
{
    if (busy_ || !isOpen())
        return;
    const std::string category = selectedCategory();
    if (!category.empty())
        startWholeList(true, category);
}

void CollectionCommands::actCollectionDelCatAllExecute()
{
    if (busy_)
        return;
    const std::string category = selectedCategory();
    if (category.empty())
        return;
    // Removing the whole list asks first, whereas adding it starts straight away.
    if (!main_.dialogs().askQuestion(Confirmation(
            kSure, QStringLiteral("Remove the %1 pictures of the list from the category \"%2\" (the pictures "
                                  "themselves stay).")
                       .arg(main_.fileList().count())
                       .arg(toQ(category))))
        || !isOpen())
        return;
    startWholeList(false, category);
}

void CollectionCommands::startWholeList(bool add, const std::string& category)
{
    // The paths are copied out of the file list, so the job keeps its own set when the list is
    // replaced while it runs.
    std::vector<std::string> paths;
    paths.reserve(size_t(main_.fileList().count()));
    for (const FileRow& r : main_.fileList().rows())
        paths.push_back(r.fullPath());
    // Only adding saves after the write; for removal this stays empty.
    std::function<void()> afterWrite;
    if (add)
        afterWrite = [this] { save(); };
    auto* job = new WholeListJob(main_, *session_, add ? WholeListJob::Kind::Add : WholeListJob::Kind::Remove,
                                 category, std::move(paths), main_.state().FUseRelativePaths, std::move(afterWrite),
                                 this);
    // The job is still sending this signal, so it must not be deleted on the spot; deleteLater()
    // waits for the event loop.
    connect(job, &WholeListJob::finished, this, [this, job] {
        busy_ = false;
        job->deleteLater();
        emit wholeListFinished();
    });
    // Set before start(): if the job finished inside that call, setting it afterwards would leave
    // the commands blocked for good.
    busy_ = true;
    listJob_ = job;
    // A job that did not start is taken back here: commands are allowed again and the job is
    // deleted directly.
    if (!job->start()) {
        busy_ = false;
        delete job;
    }
}

WholeListJob* CollectionCommands::wholeListJob() const { return listJob_; }

void CollectionCommands::actOptionsUseRelativeExecute()
{
    // A reference, so the flip below changes the shared state itself. AddToCategory() and
    // startWholeList() read it when they run; entries already stored are not rewritten here.
    bool& relative = main_.state().FUseRelativePaths;
    relative = !relative;
    // The action may be null. Where it exists, its check mark is set from the state, so the two
    // agree however the command was called.
    if (QAction* action = main_.action(ActionId::actOptionsUseRelative)) {
        action->setCheckable(true);
        action->setChecked(relative);
    }
}

} // namespace kalmora
