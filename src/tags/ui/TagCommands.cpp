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

constexpr int kTagImage = 7;

} // namespace

TagCommands::TagCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main),
      panel_(QStringLiteral("pnlTags"), QStringLiteral("tbTags"), QStringLiteral("lvTags"))
{
    connect(lvTags(), &QListWidget::itemDoubleClicked, this, &TagCommands::lvTagsDblClick);
}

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

bool TagCommands::AddFileToTag(const std::string& tag, const std::string& path)
{
    return guarded(main_.dialogs(), QStringLiteral("tag the file"),
                   [&] { kalmora::AddFileToTag(TagRegistryFile(), tag, path); });
}

void TagCommands::actTagFileExecute()
{
    const int row = main_.selectedRow();
    const int tagIndex = panel_.selectedRow();
    if (row < 0 || tagIndex < 0 || size_t(tagIndex) >= tags_.size())
        return;
    const FileRow& fileRow = main_.fileList().row(row);
    const std::string path = fileRow.fullPath();
    const std::string fileName = fileRow.fileName;
    const std::string tag = tags_[size_t(tagIndex)];
    if (!FitsTagFile(path)) {
        main_.dialogs().showMessage(QStringLiteral("The path of this file is too long to be kept in the tag file "
                                                   "(%1 bytes at most):\n%2")
                                        .arg(kMaxTagText)
                                        .arg(pathToQ(path)));
        return;
    }
    if (!AddFileToTag(tag, path))
        return;
    // The row shows its new tag at once; nothing else of the list is rebuilt.
    std::string tags;
    if (guarded(main_.dialogs(), QStringLiteral("read the tag file"),
                [&] { tags = TagsOfFile(TagRegistryFile(), path); }))
        main_.fileList().setTags(row, std::move(tags));
    main_.setStatus(QStringLiteral("File: ") + pathToQ(fileName) + QStringLiteral(" - tagged with \"") + toQ(tag)
                    + QLatin1Char('"'));
}

void TagCommands::actTagAddExecute()
{
    TfrmDLGCat dlg(main_.window());
    dlg.setWindowTitle(QStringLiteral("Add Tag"));
    dlg.lblCat->setText(QStringLiteral("Tag Name : "));
    if (main_.dialogs().exec(dlg) != QDialog::Accepted)
        return;
    const std::string name = fromQ(dlg.categoryName());
    if (!FitsTagFile(name)) {
        main_.dialogs().showMessage(
            QStringLiteral("The tag name is too long to be kept in the tag file (%1 bytes at most).").arg(kMaxTagText));
        return;
    }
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
    if (!main_.dialogs().askQuestion(QStringLiteral("Are You Sure?")))
        return;
    const std::string name = tags_[size_t(index)];
    tags_.erase(tags_.begin() + index);
    panel_.removeRow(index);
    guarded(main_.dialogs(), QStringLiteral("delete the tag from the tag file"),
            [&] { EraseTag(TagRegistryFile(), name); });
    SaveTagList();
}

void TagCommands::actTagTidyExecute()
{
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
            const std::unordered_set<std::string> distinct(paths.begin(), paths.end());
            size_t looked = 0;
            for (const std::string& path : distinct) {
                if (job.stopRequested())
                    return;
                job.at(path);
                if (!TaggedFileExists(path))
                    gone.insert(path);
                job.setProgress(int(++looked * 100 / distinct.size()));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        job.post([this, file, gone = std::move(gone), failure] {
            guarded(main_.dialogs(), QStringLiteral("tidy the tag file"), [&] {
                if (failure)
                    std::rethrow_exception(failure);
                TidyTagFile(file, [&](const std::string& path) { return gone.count(path) == 0; });
            });
        });
    };
    spec.done = [this](bool) { tidyJob_ = 0; };
    tidyJob_ = main_.jobs().start(std::move(spec));
}

void TagCommands::lvTagsDblClick()
{
    const int index = panel_.selectedRow();
    if (index < 0 || size_t(index) >= tags_.size())
        return;
    const std::string file = TagRegistryFile();
    if (TagFileExists(file)) {
        std::vector<std::string> paths;
        const std::string& tag = tags_[size_t(index)];
        if (guarded(main_.dialogs(), QStringLiteral("read the tag file"), [&] { paths = TaggedFiles(file, tag); }))
            main_.BuildFileList(&paths, kTagImage, true);
    }
    main_.state().FLastBrowsedPath.clear();
}

} // namespace kalmora
