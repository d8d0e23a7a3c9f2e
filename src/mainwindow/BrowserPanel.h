#pragma once
// The browser panel beside the views: its tabs (folders, favourites, search, categories,
// directory list, tags), the drive list and folder tree, and what the browser does with
// them: listing the chosen folder into the file list through the window's context,
// dropped files, and the message for a folder that cannot be read.

#include "workspace/ActionIds.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QTabWidget;
class QTreeView;

namespace kalmora {

class BrowserFolderModel;
class DirListPanel;
class MainContext;
class SearchPanel;

class BrowserPanel : public QWidget {
    Q_OBJECT
public:
    // The tabs that other subsystems own; the panel only holds them.
    struct OtherTabs {
        QWidget* favorites = nullptr;
        QWidget* categories = nullptr;
        QWidget* tags = nullptr;
    };
    BrowserPanel(MainContext& main, OtherTabs tabs, QWidget* parent = nullptr);
    ~BrowserPanel() override;

    void showTab(BrowserTab tab);
    QString currentTabName() const;
    SearchPanel* searchPanel() const { return searchPanel_; }
    DirListPanel* dirListPanel() const { return dirListPanel_; }
    QTreeView* tree() const { return tvBrowser_; }

    // The tree's state: a root (a drive's mount point) and the selected folder.
    const std::string& root() const { return root_; }
    const std::string& path() const { return path_; }
    // Touches no drive: the caller checks the folders, on a worker (whenFolder).
    void setRootAndPath(const std::string& root, const std::string& path);
    // The mount point holding folder, from the mount table and the path as written.
    static std::string driveOf(const std::string& folder);
    // Asks on a worker whether path is a folder; answer follows on the window's thread, or
    // stopped when Stop ended the wait. A later check supersedes one still waiting.
    void whenFolder(const std::string& path, std::function<void(bool isFolder)> answer,
                    std::function<void()> stopped = {});
    bool checking() const { return checkJob_ != 0; }

    // Lists the selected folder into the file list, unless it is listed already. The
    // window calls it through MainContext::tvBrowserClick, which refuses while it builds.
    void tvBrowserClick();
    // Lists the selected folder again, and its thumbnails with it.
    void tvBrowserDblClick();
    // Reads the drives on a worker; the list fills in when they are known.
    void cboDrivesDropDown();
    void cboDrivesClick(int index);
    void NavigateToPath(const std::string& folder);
    // Dropped pictures become the file list; dropped folders join the directory list.
    void dropFiles(const QStringList& paths);
    QStringList dirList() const;

private:
    QWidget* buildFoldersTab();
    void applyTree();
    void fillDrives(const std::vector<std::string>& drives);
    // A folder chosen in the tree; the list follows through the window.
    void choose(const QModelIndex& index);

    MainContext& main_;
    BrowserFolderModel* fsModel_ = nullptr;
    QTabWidget* pcBrowser_ = nullptr;
    QComboBox* cboDrives_ = nullptr;
    QTreeView* tvBrowser_ = nullptr;
    SearchPanel* searchPanel_ = nullptr;
    DirListPanel* dirListPanel_ = nullptr;
    std::uint64_t checkJob_ = 0;
    std::uint64_t drivesJob_ = 0;
    std::string root_;
    std::string path_;
};

} // namespace kalmora
