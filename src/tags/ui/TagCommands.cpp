/*
 * Keeps the tag names in memory, in step with the panel's rows, and carries out the commands that
 * read or change the tag file. Row i of the panel stands for tags_[i]. File access on the window's
 * thread goes through guarded, whose false result makes a command stop or skip what depends on the
 * file. After files are tagged or a tag is deleted, the Tags column is read again from the file.
 * Tidying looks for missing files in a job and posts the rewriting back.
 */
#include "tags/ui/TagCommands.h"

#include "collection/ui/FileErrorGuard.h"
#include "collection/ui/TfrmDLGCat.h"
#include "foundation/BigIniFile.h"
#include "foundation/TextUtils.h"
#include "workspace/MainContext.h"
#include "workspace/ToolTipText.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tags/TagRegistry.h"

#include <QAction>
#include <QLabel>
#include <exception>
#include <unordered_set>

namespace kalmora {

namespace {

constexpr int kTagImage = traitsOf(ListOrigin::Tag).icon;

} // namespace

TagCommands::TagCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main),
      panel_(QStringLiteral("pnlTags"), QStringLiteral("tbTags"), QStringLiteral("lvTags"))
{
    connect(lvTags(), &QListWidget::itemDoubleClicked, this, &TagCommands::lvTagsDblClick);
}

// The tidy job's callbacks capture this, so the job is abandoned while the members still exist.
TagCommands::~TagCommands() { main_.jobs().abandon(tidyJob_); }

QWidget* TagCommands::tagPanel()
{
    attachToolbarActions();
    return panel_.page();
}

void TagCommands::attachToolbarActions()
{
    if (toolbarAttached_)
        return;
    toolbarAttached_ = true;
    std::vector<QAction*> actions;
    for (const ActionId id : {ActionId::actTagFile, ActionId::actTagAdd, ActionId::actTagDelete, ActionId::actTagTidy})
        actions.push_back(main_.action(id));
    panel_.addActions(actions);
}

void TagCommands::appendTagRow(const std::string& name)
{
    const QString caption = toQ(name);
    panel_.appendRow(FileList::sourceIcon(kTagImage), caption, ToolTipText(caption));
}

void TagCommands::LoadTagList()
{
    const std::string file = TagRegistryFile();
    if (!TagFileExists(file))
        return;
    // Read into a local first: a failed read returns before tags_ or the rows are touched, so the
    // old list stays whole.
    std::vector<std::string> names;
    if (!guarded(main_.dialogs(), QStringLiteral("read the tag file"), [&] { names = LoadTagNames(file); }))
        return;
    tags_ = std::move(names);
    panel_.clearRows();
    for (const std::string& t : tags_)
        appendTagRow(t);
}

void TagCommands::SaveTagList()
{
    guarded(main_.dialogs(), QStringLiteral("save the tag list"), [&] { SaveTagNames(TagRegistryFile(), tags_); });
}

bool TagCommands::AddFilesToTag(const std::string& tag, const std::vector<std::string>& paths)
{
    return guarded(main_.dialogs(), QStringLiteral("tag the files"),
                   [&] { kalmora::AddFilesToTag(TagRegistryFile(), tag, paths); });
}

// Builds one lookup from the file and compares its answer with each row's present text. A failed
// read leaves the column alone. With no file the lookup stays empty, and rows that still show tags
// are compared against that.
void TagCommands::refreshTagsColumn()
{
    const std::string file = TagRegistryFile();
    TagLookup lookup;
    if (!guarded(main_.dialogs(), QStringLiteral("read the tag file"), [&] {
            if (!TagFileExists(file))
                return;
            TBigIniFile store(file);
            lookup = TagLookup(store, ReadTagNames(store));
        }))
        return;
    FileList& list = main_.fileList();
    for (int row = 0; row < list.count(); ++row)
        if (std::string tags = lookup.TagsOfFile(list.fullPath(row)); tags != list.row(row).tags)
            list.setTags(row, std::move(tags));
}

void TagCommands::actTagFileExecute()
{
    const std::vector<int> rows = main_.selectedRows();
    const int tagIndex = panel_.selectedRow();
    if (rows.empty()) {
        main_.setStatus(QStringLiteral("Nothing tagged: select the pictures to tag in the list first"));
        return;
    }
    if (tagIndex < 0 || size_t(tagIndex) >= tags_.size()) {
        main_.setStatus(QStringLiteral("Nothing tagged: select a tag in the Tags list first"));
        return;
    }
    const std::string tag = tags_[size_t(tagIndex)];
    std::vector<std::string> paths;
    QStringList tooLong;
    // Paths that do not fit the tag file are set aside instead of stopping the command: of 5
    // selected files with 1 too long, the other 4 are still tagged and the fifth is named in the
    // message.
    for (const int row : rows) {
        std::string path = main_.fileList().fullPath(row);
        if (FitsTagFile(path))
            paths.push_back(std::move(path));
        else
            tooLong << pathToQ(path);
    }
    // The paths are filled in by the last arg call, so a percent sign followed by a digit in a
    // file name is not taken for a placeholder.
    if (!tooLong.isEmpty())
        main_.dialogs().showMessage(QStringLiteral("The path of %1 too long to be kept in the tag file "
                                                   "(%2 bytes at most); left untagged:\n%3")
                                        .arg(tooLong.size() == 1 ? QStringLiteral("this file is")
                                                                 : QStringLiteral("these files are"))
                                        .arg(kMaxTagText)
                                        .arg(tooLong.join(QLatin1Char('\n'))));
    if (paths.empty()) {
        main_.setStatus(QStringLiteral("Nothing tagged: the paths are too long for the tag file"));
        return;
    }
    // On failure the user has been told already, so neither the column nor the status line is
    // changed.
    if (!AddFilesToTag(tag, paths))
        return;
    // The rows show their new tag at once; nothing else of the list is rebuilt.
    refreshTagsColumn();
    if (paths.size() == 1) {
        const std::string& path = paths.front();
        // Shows the name after the last slash: in "/pics/a.jpg" the slash is at 5, so the text
        // from 6 on, "a.jpg", is used. Without a slash npos + 1 wraps to 0 and the whole path is
        // shown.
        main_.setStatus(QStringLiteral("File: ") + pathToQ(path.substr(path.find_last_of('/') + 1))
                        + QStringLiteral(" - tagged with \"") + toQ(tag) + QLatin1Char('"'));
    } else {
        main_.setStatus(QStringLiteral("%1 files tagged with \"%2\"").arg(paths.size()).arg(toQ(tag)));
    }
}

void TagCommands::actTagAddExecute()
{
    TfrmDLGCat dlg(main_.window());
    dlg.setWindowTitle(QStringLiteral("Add Tag"));
    TfrmDLGCat::Values asked;
    asked.label = QStringLiteral("Tag Name : ");
    dlg.setValues(asked);
    if (main_.dialogs().exec(dlg) != QDialog::Accepted)
        return;
    const QString typed = dlg.values().name;
    const std::string name = fromQ(typed);
    if (typed.trimmed().isEmpty()) {
        main_.dialogs().showMessage(QStringLiteral("A tag needs a name: no tag was added."));
        return;
    }
    if (!FitsTagFile(name)) {
        main_.dialogs().showMessage(
            QStringLiteral("The tag name is too long to be kept in the tag file (%1 bytes at most).").arg(kMaxTagText));
        return;
    }
    // A name that SameText matches with a held tag adds neither an entry nor a row; the list is
    // saved all the same.
    bool held = false;
    for (const std::string& t : tags_)
        held = held || SameText(t, name);
    if (!held) {
        tags_.push_back(name);
        appendTagRow(name);
    }
    SaveTagList();
}

void TagCommands::actTagDeleteExecute()
{
    const int index = panel_.selectedRow();
    if (index < 0 || size_t(index) >= tags_.size())
        return;
    // A copy, because the entry is erased from tags_ below while the name is still needed for the
    // tag file.
    const std::string name = tags_[size_t(index)];
    const std::string file = TagRegistryFile();
    // An unreadable tag file is reported by the erase below; the question then names no number.
    QString list = QStringLiteral("its list of pictures");
    try {
        const size_t held = TaggedFiles(file, name).size();
        list = held == 1 ? QStringLiteral("its list of 1 picture") : QStringLiteral("its list of %1 pictures").arg(held);
    } catch (const std::exception&) {
    }
    // Both values go into one arg call, which replaces the markers in a single pass. With chained
    // calls a tag named "a%2" would have the picture text put into its name.
    const QString consequence =
        QStringLiteral("Delete the tag \"%1\" and %2 (the pictures themselves stay).").arg(toQ(name), list);
    if (!main_.dialogs().askQuestion(Confirmation(QStringLiteral("Are You Sure?"), consequence)))
        return;
    // The list and its row change first, under the same index. If erasing from the file then
    // fails, the tag stays out of the list, the list is still saved, and only the refresh of the
    // column is skipped.
    tags_.erase(tags_.begin() + index);
    panel_.removeRow(index);
    const bool erased =
        guarded(main_.dialogs(), QStringLiteral("delete the tag from the tag file"), [&] { EraseTag(file, name); });
    SaveTagList();
    if (erased)
        refreshTagsColumn();
}

void TagCommands::actTagTidyExecute()
{
    // One tidy job at a time: a non-zero tidyJob_ marks a running one.
    if (tidying())
        return;
    JobSpec spec;
    spec.name = QStringLiteral("Tidy Tags");
    spec.hold = JobHold::Nothing;
    spec.progressMax = 100;
    // The worker finds out which tagged files are gone. The file is tidied on the window's
    // thread from what it holds then, so that a tag given meanwhile is kept; after Stop
    // nothing is written.
    spec.work = [this, file = TagRegistryFile()](JobControl& job) {
        std::unordered_set<std::string> gone;
        // An exception is caught on the worker and carried to the posted step. Rethrown there
        // inside guarded, it is reported on the window's thread, and the file is not tidied.
        std::exception_ptr failure;
        try {
            std::vector<std::string> paths;
            job.at(file);
            TBigIniFile store(file);
            for (const std::string& tag : ReadTagNames(store)) {
                std::vector<std::string> list;
                store.ReadList(TagSection(tag), list, "");
                paths.insert(paths.end(), list.begin(), list.end());
            }
            // A picture that carries several tags is listed once for each; the set has it looked
            // up on disk only once.
            const std::unordered_set<std::string> distinct(paths.begin(), paths.end());
            size_t looked = 0;
            for (const std::string& path : distinct) {
                // Returning here skips the post below, which is the only step that writes.
                if (job.stopRequested())
                    return;
                job.at(path);
                if (!TaggedFileExists(path))
                    gone.insert(path);
                // Whole percent, matching progressMax: with 3 paths the steps are 33, 66 and 100.
                // The size cannot be 0 inside the loop.
                job.setProgress(int(++looked * 100 / distinct.size()));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        job.post([this, file, gone = std::move(gone), failure] {
            guarded(main_.dialogs(), QStringLiteral("tidy the tag file"), [&] {
                if (failure)
                    std::rethrow_exception(failure);
                // The predicate says which paths to keep. Only those found missing are refused, so
                // a path added since the worker read the file is not in gone and stays.
                TidyTagFile(file, [&](const std::string& path) { return gone.count(path) == 0; });
            });
        });
    };
    // Must run after start has returned; otherwise the assignment below would overwrite the 0 and
    // tidying() would stay true.
    spec.done = [this](bool) { tidyJob_ = 0; };
    tidyJob_ = main_.jobs().start(std::move(spec));
}

void TagCommands::lvTagsDblClick()
{
    const int index = panel_.selectedRow();
    if (index < 0 || size_t(index) >= tags_.size())
        return;
    const std::string file = TagRegistryFile();
    std::vector<std::string> paths;
    const std::string& tag = tags_[size_t(index)];
    // The list is replaced only when the file exists and was read. Both other cases leave the
    // shown list in place and take the else branch.
    if (TagFileExists(file)
        && guarded(main_.dialogs(), QStringLiteral("read the tag file"), [&] { paths = TaggedFiles(file, tag); }))
        main_.replaceList(std::move(paths), ListOrigin::Tag);
    else
        main_.forgetBrowsedFolder();
}

} // namespace kalmora
