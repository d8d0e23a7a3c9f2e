/*
 * Stands in for the main window in command tests: it keeps a real file list, selection and window
 * state, and notes what it was asked to do. Lists built from paths go through BuildFileList and
 * setFiles, ready-made rows go straight into the list, and both end in newListSteps. Work is done
 * before the call returns, so a test can check the result at once.
 */
#include "FakeMainContext.h"

#include "workspace/FileListBuild.h"

#include <filesystem>

namespace kalmora::test {

FakeMainContext::FakeMainContext() : window_(std::make_unique<QWidget>()) {}
FakeMainContext::~FakeMainContext() = default;

// Splits each path into name and folder, the folder with its closing slash: "/a/b/c.jpg" gives
// "c.jpg" and "/a/b/". The selection is cleared because its row numbers belonged to the old list.
void FakeMainContext::setFiles(const std::vector<std::string>& paths, int icon)
{
    std::vector<FileRow> rows;
    for (const std::string& p : paths) {
        const std::filesystem::path fp(p);
        rows.push_back({fp.filename().string(), fp.parent_path().string() + "/", {}, {}, icon});
    }
    list_.setRows(std::move(rows));
    selected_.clear();
}

void FakeMainContext::selectRow(int row, bool exclusive)
{
    // Clearing comes before the row is checked, so an exclusive call with an invalid row leaves
    // nothing selected.
    if (exclusive)
        selected_.clear();
    if (list_.validIndex(row))
        selected_.insert(row);
}

void FakeMainContext::setRowSelected(int row, bool selected)
{
    if (!list_.validIndex(row))
        return;
    if (selected)
        selected_.insert(row);
    else
        selected_.erase(row);
}

void FakeMainContext::InvertSelection()
{
    std::set<int> flipped;
    for (int i = 0; i < list_.count(); ++i)
        if (!selected_.count(i))
            flipped.insert(i);
    selected_ = std::move(flipped);
}

void FakeMainContext::BuildFileList(const std::vector<std::string>* paths, int icon, bool showListView,
                                     std::function<void()> then)
{
    // Noted even when paths is null; such a call changes nothing else and does not run then.
    lastBuildIcons.push_back(icon);
    if (!paths)
        return;
    std::vector<std::string> existing;
    // Paths that are missing or are folders are dropped, so the list can be shorter than what was
    // passed.
    for (const std::string& p : *paths)
        if (std::filesystem::is_regular_file(p))
            existing.push_back(p);
    setFiles(existing, icon);
    if (showListView)
        viewPage_ = ViewPage::List;
    newListSteps();
    // Called last, so it sees the new list, its selection and the reset state.
    if (then)
        then();
}

void FakeMainContext::replaceList(std::vector<std::string> paths, ListOrigin origin, std::function<void()> then)
{
    replacedLists.push_back(origin);
    const ListOriginTraits traits = traitsOf(origin);
    // Done before the build, so that then already finds the browsed folder forgotten.
    if (traits.forgetsBrowsedFolder)
        forgetBrowsedFolder();
    BuildFileList(&paths, traits.icon, traits.showListView, std::move(then));
}

void FakeMainContext::replaceList(std::vector<FileRow> rows, ListOrigin origin)
{
    replacedLists.push_back(origin);
    const ListOriginTraits traits = traitsOf(origin);
    list_.setRows(std::move(rows));
    selected_.clear();
    if (traits.showListView)
        viewPage_ = ViewPage::List;
    newListSteps();
    // newListSteps has just selected the first row; for origins that select none this is taken
    // back.
    if (!traits.selectsFirst) {
        selected_.clear();
        state_.FCurrentIndex = 0;
    }
    if (traits.forgetsBrowsedFolder)
        forgetBrowsedFolder();
}

void FakeMainContext::ListFolder(const std::string& folder)
{
    // A folder that cannot be listed counts as an empty one.
    std::vector<std::string> files = listFolderPictures(folder).valueOr({});
    BuildFileList(&files, 0, false);
}

void FakeMainContext::newListSteps()
{
    // An empty list keeps the current index as it was, and DisplayPicture is still called with it.
    if (!list_.isEmpty()) {
        state_.FCurrentIndex = 0;
        selectRow(0, true);
    }
    DisplayPicture(state_.FCurrentIndex);
    state_.FThumbsDirty = true;
    state_.FLastInfoIndex = -1;
    state_.FThumbPageStart = 0;
}

void FakeMainContext::invalidateThumbnails(bool fromFirst) { state_.invalidateThumbnails(fromFirst); }

void FakeMainContext::startThumbnailsOver(const QString& header)
{
    // Resets the page start and the last info index, but leaves the list and the selection alone.
    state_.FThumbPageStart = 0;
    state_.FLastInfoIndex = -1;
    thumbnailHeader = header;
}

void FakeMainContext::showPicture(int index)
{
    state_.FCurrentIndex = index;
    DisplayPicture(index);
}

// Made on first request and kept, so the same id gives the same QAction and a test can trigger the
// one a command changed. The window is its parent and deletes it.
QAction* FakeMainContext::action(ActionId id)
{
    auto it = actions_.find(id);
    if (it != actions_.end())
        return *it;
    auto* a = new QAction(QString::fromLatin1(actionName(id)), window_.get());
    a->setObjectName(QString::fromLatin1(actionName(id)));
    actions_.insert(id, a);
    return a;
}

} // namespace kalmora::test
