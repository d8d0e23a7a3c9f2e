// Collections from elsewhere: Relink Folder, and the word said once when a collection
// opens none of whose pictures is where its entries say.
#include "collection/ui/CollectionCommands.h"

#include "collection/FolderRelink.h"
#include "collection/ui/CollectionSession.h"
#include "collection/ui/FileErrorGuard.h"
#include "collection/ui/TfrmDLGAllMissing.h"
#include "collection/ui/TfrmDLGRelinkFolder.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "workspace/MainContext.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QtConcurrent/QtConcurrentRun>

namespace kalmora {

namespace {

// What the plan's worker thread hands back. A non-empty error means the plan was never filled in,
// which is why applyFolderRelink looks at the error first.
struct RelinkPlanResult {
    FolderRelinkReport plan;
    std::string error;
};

// Entries met so far and whether one of them led to a file. The counting stops at the first hit,
// so the number covers the whole collection only while anyResolves is false.
struct ResolveCount {
    size_t entries = 0;
    bool anyResolves = false;
};

// The folder the first entry names, as the likely old folder.
std::string firstEntryFolder(CollectionFile& file)
{
    // Categories without entries are passed over; when none has an entry the result is empty and
    // the dialog's old folder starts blank.
    for (const std::string& category : file.categories()) {
        const CategoryLists lists = file.readCategory(category);
        if (lists.entries.empty())
            continue;
        const std::string& entry = lists.entries.front();
        // An absolute Windows entry is kept as written and cut at either kind of slash. Any other
        // entry is resolved against the collection's path first and cut at "/" alone.
        std::string full = collection::isWindowsAbsoluteEntry(entry) ? entry
                                                                     : collection::resolveEntry(file.path(), entry);
        const size_t sep = full.find_last_of(collection::isWindowsAbsoluteEntry(entry) ? "\\/" : "/");
        // "/pics/a.jpg" gives "/pics", and "C:\pics\a.jpg" gives "C:\pics". In "/a.jpg" the
        // separator stands at 0, so one character is kept and the root "/" comes back. Without a
        // separator the result is empty.
        return sep == std::string::npos || sep == 0 ? full.substr(0, sep == 0 ? 1 : 0) : full.substr(0, sep);
    }
    return {};
}

} // namespace

// Asks for the two folders, has a worker thread work out the plan, and leaves the rewriting to
// applyFolderRelink back on the window's thread. busy_ is up only while the worker runs, so
// declining the dialog needs no clean-up.
void CollectionCommands::actCollectionRelinkFolderExecute()
{
    if (busy_)
        return;
    if (!isOpen()) {
        main_.dialogs().showMessage(QStringLiteral("Open a collection first: Relink Folder changes the open one."));
        return;
    }
    // The plan reads the file on a worker thread: what is pending here goes to it first.
    std::string suggested;
    if (!guarded(main_.dialogs(), session_->writing(), [&] {
            collection()->update();
            suggested = firstEntryFolder(*collection());
        }))
        return;
    TfrmDLGRelinkFolder dlg(main_.dialogs(), main_.window());
    dlg.setValues({pathToQ(suggested), QString()});
    if (main_.dialogs().exec(dlg) != QDialog::Accepted)
        return;
    const TfrmDLGRelinkFolder::Values chosen = dlg.values();
    const std::string from = pathFromQ(chosen.oldFolder);
    const std::string to = pathFromQ(chosen.newFolder);
    if (from.empty() || to.empty()) {
        main_.dialogs().showMessage(QStringLiteral("Relink Folder needs the old folder and the new one."));
        return;
    }
    // Name and generation are compared together when the plan arrives: a collection closed and
    // opened again meanwhile has the same name, but release() has raised the generation.
    const std::string file = collectionFile();
    const unsigned generation = session_->generation();
    auto* watcher = new QFutureWatcher<RelinkPlanResult>(this);
    // Connected before setFuture, so a plan that is ready at once cannot finish unheard. The
    // signal at the end goes out even when the plan is dropped, because listeners wait for the
    // command to end, not for a rewrite.
    connect(watcher, &QFutureWatcher<RelinkPlanResult>::finished, this, [this, watcher, file, generation] {
        busy_ = false;
        const RelinkPlanResult result = watcher->result();
        watcher->deleteLater();
        // The collection closed or changed meanwhile: the plan speaks of another file.
        if (isOpen() && collectionFile() == file && session_->generation() == generation)
            applyFolderRelink(result.plan, result.error);
        emit relinkFolderFinished();
    });
    busy_ = true;
    main_.setStatus(QStringLiteral("Checking the pictures under %1...").arg(pathToQ(to)));
    // The job gets copies of everything and opens a CollectionFile of its own, so it shares no
    // store with the window's thread. Exceptions are turned into text here; one leaving the job
    // would be thrown again by watcher->result().
    watcher->setFuture(QtConcurrent::run(&checkPool_, [file, env = environment(), from, to]() -> RelinkPlanResult {
        RelinkPlanResult r;
        try {
            CollectionFile collection(file, env);
            r.plan = PlanFolderRelink(collection, from, AbsolutePath(to));
        } catch (const std::exception& e) {
            r.error = "\"" + file + "\": " + e.what();
        }
        return r;
    }));
}

// Shows the plan and, if the user agrees, carries it out through the session's write(), which
// deals with a file that cannot be written.
void CollectionCommands::applyFolderRelink(const FolderRelinkReport& plan, const std::string& error)
{
    main_.setStatus(QString());
    if (!error.empty()) {
        main_.dialogs().showMessage(QStringLiteral("Kalmora could not read the collection.\n\n%1").arg(toQ(error)));
        return;
    }
    // Keeps the message box to a readable length: of 45 entries, 30 are listed and the line "...
    // and 15 more" follows.
    constexpr size_t kShown = 30;
    QString text;
    for (size_t i = 0; i < plan.entries.size() && i < kShown; ++i)
        text += toQ(FolderRelinkLine(plan.entries[i], true)) + QLatin1Char('\n');
    if (plan.entries.size() > kShown)
        text += QStringLiteral("... and %1 more\n").arg(plan.entries.size() - kShown);
    text += QLatin1Char('\n') + toQ(FolderRelinkSummary(plan, true));
    // Nothing would change, so the findings are shown as a plain message without a question.
    if (plan.rewritten == 0) {
        main_.dialogs().showMessage(text);
        return;
    }
    if (!main_.dialogs().askQuestion(text + QStringLiteral("\n\nRewrite these entries?")))
        return;
    size_t changed = 0;
    // When write() returns false the user has been told already, so nothing is added here.
    if (session_->write([&] { changed = ApplyFolderRelink(*collection(), plan); }))
        main_.setStatus(toQ(CountOf(changed, "entry", "entries") + " relinked"));
}

// Looks through the entries on a worker thread and shows the dialog if none leads to a file. busy_
// is not raised, so other commands may start meanwhile; the finish handler therefore checks the
// state afresh. Every way out emits entriesChecked.
void CollectionCommands::tellWhenNoEntryResolves()
{
    const std::string file = collectionFile();
    if (file.empty() || toldAllMissing_.count(file)) {
        emit entriesChecked();
        return;
    }
    const unsigned generation = session_->generation();
    auto* watcher = new QFutureWatcher<ResolveCount>(this);
    connect(watcher, &QFutureWatcher<ResolveCount>::finished, this, [this, watcher, file, generation] {
        const ResolveCount count = watcher->result();
        watcher->deleteLater();
        // Never over another dialog: the next opening tells instead.
        if (count.entries > 0 && !count.anyResolves && !busy_ && !QApplication::activeModalWidget() && isOpen() &&
            collectionFile() == file &&
            session_->generation() == generation && toldAllMissing_.insert(file).second) {
            // The insert into toldAllMissing_ comes last in the condition, so a file counts as
            // told only when the dialog is really about to be shown.
            TfrmDLGAllMissing dlg(pathToQ(file), count.entries, main_.window());
            const int answer = main_.dialogs().exec(dlg);
            if (answer == TfrmDLGAllMissing::Verify)
                actCollectionVerifyExecute();
            else if (answer == TfrmDLGAllMissing::Scan)
                actCollectionScanExecute();
        }
        emit entriesChecked();
    });
    watcher->setFuture(QtConcurrent::run(&checkPool_, [file, env = environment()] {
        ResolveCount count;
        try {
            CollectionFile collection(file, env);
            for (const std::string& category : collection.categories())
                for (const std::string& entry : collection.readCategory(category).entries) {
                    // Counted before the test, so entries that lead nowhere are included. Absolute
                    // Windows entries are counted but not looked up: a collection holding nothing
                    // else is reported as all missing.
                    ++count.entries;
                    if (!collection::isWindowsAbsoluteEntry(entry) &&
                        FileExists(collection::resolveEntry(file, entry))) {
                        // One hit settles the question, which spares looking up the rest of a
                        // large collection.
                        count.anyResolves = true;
                        return count;
                    }
                }
        } catch (const std::exception&) {
            count.anyResolves = true;  // unreadable: the open itself has said so
        }
        return count;
    }));
}

} // namespace kalmora
