#pragma once
// A small MainContext for testing subsystem commands without the main window.
// It records what the commands asked of the window.

#include "ScriptedDialogs.h"
#include "workspace/FileChangeFollower.h"
#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"

#include <QAction>
#include <optional>
#include <QMap>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <set>

namespace kalmora::test {

class FakeMainContext : public MainContext {
public:
    FakeMainContext();
    ~FakeMainContext() override;

    // Fill FileList with rows for these full paths (no type or tags).
    void setFiles(const std::vector<std::string>& paths, int icon = 0);

    FileList& fileList() override { return list_; }
    std::vector<int> selectedRows() const override { return {selected_.begin(), selected_.end()}; }
    int selectedRow() const override { return selected_.empty() ? -1 : *selected_.begin(); }
    bool isRowSelected(int row) const override { return selected_.count(row) > 0; }
    void selectRow(int row, bool exclusive) override;
    void setRowSelected(int row, bool selected) override;
    void ClearSelection() override { selected_.clear(); }
    void InvertSelection() override;

    WindowState& state() override { return state_; }
    void forgetBrowsedFolder() override { state_.FLastBrowsedPath.clear(); }
    void invalidateThumbnails(bool fromFirst = false) override;
    void startThumbnailsOver(const QString& header) override;
    void showPicture(int index) override;
    void aimGallery(int index) override { state_.FCurrentIndex = index; }
    QString thumbnailHeader;  // what startThumbnailsOver last put there

    void setStatus(const QString& text) override { statusLines << text; }
    QString statusText() const override { return statusLines.isEmpty() ? QString() : statusLines.last(); }
    void progressStart(int maximum) override { progressMax = maximum; progressVisible = true; }
    void progressStep(int value) override { progressValue = value; }
    void progressDone() override { progressValue = 0; progressVisible = false; }
    JobRunner& jobs() override { return *jobs_; }

    Dialogs& dialogs() override { return dialogs_; }
    ScriptedDialogs& script() { return dialogs_; }
    QWidget* window() override { return window_.get(); }

    void replaceList(std::vector<std::string> paths, ListOrigin origin, std::function<void()> then = {}) override;
    void replaceList(std::vector<FileRow> rows, ListOrigin origin) override;
    // The window's list build, at once: the files that exist, with no type or tags.
    void BuildFileList(const std::vector<std::string>* paths, int icon, bool showListView,
                       std::function<void()> then = {});
    // At once, as the window's job does in the end.
    void ListFolder(const std::string& folder) override;
    void DisplayPicture(int index) override { displayed << index; }
    void BuildThumbnailPage() override { ++thumbBuilds; }
    void SyncViewStyleButtons() override {}
    void tvBrowserClick() override { ++browserClicks; }
    std::string browserFolder() const override { return browserFolderPath; }
    void NavigateToPath(const std::string& folder) override { navigated.push_back(folder); }
    void SaveSettings() override { ++settingsSaves; }
    void AddToMRU(const std::string& path) override { mru.push_back(path); }
    // The window's follower, so the commands' tests see the real cache work.
    void filesChanged(FileChanges changes) override { fileChanges_.follow(state_.FUseSharedCache, std::move(changes)); }
    void waitForFileChanges() { fileChanges_.waitForDone(); }

    ViewPage viewPage() const override { return viewPage_; }
    void showViewPage(ViewPage page) override { viewPage_ = page; }
    void showMainPage(int page) override { mainPage = page; }
    void showBrowserTab(BrowserTab tab) override { browserTab = tab; }
    void setBrowserEnabled(bool enabled) override { browserEnabled = enabled; }
    void setViewStyleButtonsEnabled(bool enabled) override { viewButtonsEnabled = enabled; }
    void setWindowCaption(const QString& caption) override { caption_ = caption; }
    QString caption() const { return caption_; }

    QAction* action(ActionId id) override;

    // What the commands did.
    QStringList statusLines;
    int progressMax = 0, progressValue = 0, thumbBuilds = 0, browserClicks = 0, settingsSaves = 0;
    bool progressVisible = false, browserEnabled = true, viewButtonsEnabled = true;
    int mainPage = 0;
    std::optional<BrowserTab> browserTab;
    QList<int> displayed;
    std::vector<std::string> navigated, mru;
    std::string browserFolderPath;  // what browserFolder() answers
    std::vector<int> lastBuildIcons;         // of each list built from paths
    std::vector<ListOrigin> replacedLists;   // the origin of each replaceList

private:
    FileList list_;
    void newListSteps();

    std::set<int> selected_;
    WindowState state_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<QWidget> window_;
    ViewPage viewPage_ = ViewPage::List;
    QString caption_;
    QMap<ActionId, QAction*> actions_;
    FileChangeFollower fileChanges_;
    std::unique_ptr<JobRunner> jobs_ = std::make_unique<JobRunner>(*this);
};

} // namespace kalmora::test
