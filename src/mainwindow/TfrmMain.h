#pragma once
// The one main window: welcome page, ribbon, browser panel, the three views of FileList.
// The subsystems reach it only through MainContext; the window composes their commands.

#include "mainwindow/PacedProgressBar.h"
#include "workspace/FileChangeFollower.h"
#include "workspace/FileList.h"
#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"
#include "workspace/WindowState.h"

#include <array>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QToolBar;
class QToolButton;

namespace kalmora {

class BrowserPanel;
class ClipboardCommands;
class CollectionCommands;
class ListSourceCommands;
class RenamerCommands;
class FileToolCommands;
class SorvaneCommands;
class FavoritesCommands;
class GalleryPage;
class ListViewPage;
class Ribbon;
class TagCommands;
class SelectionCommands;
class SimilarCommands;
class ThumbnailPage;
class WelcomePage;

// One row of the action table: every action, menu entry and ribbon button that runs a command.
struct ActionDef {
    ActionId id;
    const char* caption;
    const char* shortcut;   // QKeySequence text, "" for none
    const char* category;
    const char* icon;       // freedesktop icon name
    std::function<void()> handler;  // empty: the command's subsystem is not built, the action is disabled
    bool checkable = false;
    bool checked = false;
    bool visible = true;
};

class TfrmMain : public QMainWindow, public MainContext {
    Q_OBJECT
public:
    // args as QApplication::arguments(): the program, then its arguments.
    explicit TfrmMain(const QStringList& args, Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Where Help/ is looked for; the program's folder unless a test points elsewhere
    // before constructing the window.
    static QString programFolder();
    static void setProgramFolder(const QString& folder);
    // The help pages: Help beside the program, else ../share/kalmora/Help from its folder.
    static QString helpFolder();
    // Opening links and documents with the desktop's programs; tests replace it.
    void setUrlOpener(std::function<bool(const QUrl&)> opener);

    // MainContext
    FileList& fileList() override { return list_; }
    std::vector<int> selectedRows() const override;
    int selectedRow() const override;
    bool isRowSelected(int row) const override;
    void selectRow(int row, bool exclusive) override;
    void setRowSelected(int row, bool selected) override;
    void ClearSelection() override;
    void InvertSelection() override;
    WindowState& state() override { return state_; }
    void forgetBrowsedFolder() override;
    void invalidateThumbnails(bool fromFirst = false) override;
    void startThumbnailsOver(const QString& header) override;
    void showPicture(int index) override;
    void aimGallery(int index) override;
    void setStatus(const QString& text) override;
    void progressStart(int maximum) override;
    void progressStep(int value) override;
    void progressDone() override;
    JobRunner& jobs() override { return *jobs_; }
    Dialogs& dialogs() override { return *dialogs_; }
    QWidget* window() override { return this; }
    void replaceList(std::vector<std::string> paths, ListOrigin origin, std::function<void()> then = {}) override;
    void replaceList(std::vector<FileRow> rows, ListOrigin origin) override;
    // Builds the list from paths; then runs on the window's thread once the rows are in
    // (not when the build was refused or stopped): the rows may arrive after this returns.
    void BuildFileList(const std::vector<std::string>* paths, int icon, bool showListView,
                       std::function<void()> then = {});
    void ListFolder(const std::string& folder) override;
    void DisplayPicture(int index) override;
    void BuildThumbnailPage() override;
    void SyncViewStyleButtons() override;
    void tvBrowserClick() override;
    void NavigateToPath(const std::string& folder) override;
    void SaveSettings() override;
    void AddToMRU(const std::string& path) override;
    void filesChanged(FileChanges changes) override;
    ViewPage viewPage() const override;
    void showViewPage(ViewPage page) override;
    void showMainPage(int page) override;
    void showBrowserTab(BrowserTab tab) override;
    void setBrowserEnabled(bool enabled) override;
    void setViewStyleButtonsEnabled(bool enabled) override;
    void setWindowCaption(const QString& caption) override;
    QAction* action(ActionId id) override;

    // Start-up, settings, outside input.
    // Applies Settings.cfg to the window; listing the folder and the saved view come with
    // the start-up step that the constructor queues.
    void LoadSettings();
    bool isStartedUp() const { return started_; }
    // handled(listed) follows once what the argument names is shown; listed is false when
    // it names no folder (then nothing changed).
    void HandleCommandLine(const QString& argument, std::function<void(bool listed)> handled = {});
    // The picture given on the command line, in the list of its folder.
    void showCommandLinePicture(const std::string& path);
    void FormDropFiles(const QStringList& paths);
    // Desktop drops arrive as URLs: the local files and folders among them.
    static QStringList localPathsOf(const QMimeData& mime);
    void popMRUPopup();
    void mnuItemClick(const QString& path);

    // List view.
    void lvListViewClick();
    // The row the list view's header speaks of: the current row when selected, else the first selected.
    int currentListRow() const;
    void lvListViewColumnClick(int column);
    void lvListViewDblClick();
    void btnViewStyle_FileListClick(int tag);
    void btnPopupClick();
    bool isBuildingList() const { return building_; }
    // Is a folder being listed into the list?
    bool isListing() const { return listJob_ != 0; }

    // The list view's header and sort arrow keep to the rows.
    void showListHeader(const std::string& path, const QString& text);
    void followListHeader();
    void forgetSortOrder();

    // Welcome page, help.
    void LoadHtmlPage(const QString& path);
    void htmWelcomeHotClick(const QUrl& link);
    QVariant HTMLGetImageX(const QString& name) const;
    void actHelpContentsExecute();
    void btnMainClick();
    void btnNewFileClick();
    void btnOpenFileClick();
    void btnOpenFile1Click();

    std::string browserFolder() const override;

    // Read-only looks for tests and the bench.
    int mainPage() const;
    QString statusText() const override;
    QString listHeaderText() const;
    QString browserTabName() const;
    int sortColumn() const { return sortColumn_; }
    QStringList dirList() const;
    const std::vector<std::string>& tagList() const;
    const std::vector<std::string>& favorites() const;
    QString welcomeDocumentSource() const;
    const std::vector<ActionDef>& actionTable() const { return actionDefs_; }
    Ribbon* ribbon() const { return tbMain_; }
    QTableView* listView() const { return lvListView_; }
    QProgressBar* progressBar() const { return pbar_; }
    QToolButton* stopJobButton() const { return btnStopJob_; }
    QMenu* mruMenu() const { return popMRU_; }
    BrowserPanel* browserPanel() const { return browser_; }
    QToolButton* viewStyleButton(int tag) const;
    CollectionCommands* collectionCommands() const { return coll_.get(); }
    SorvaneCommands* sorvaneCommands() const { return sorvane_.get(); }
    TagCommands* tagCommands() const { return tags_.get(); }
    FavoritesCommands* favoritesCommands() const { return favs_.get(); }
    ClipboardCommands* clipboardCommands() const { return clipboard_.get(); }

signals:
    // The queued start-up step ran: the folder is listed and the command line handled.
    void startedUp();
    void folderListed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Layout, one builder per region.
    void buildActions();
    std::vector<ActionDef> makeActionTable();
    void buildRibbon();
    QWidget* buildMainInterface();
    QWidget* buildBrowserPanel();
    QWidget* buildViewArea();
    void buildMenus();
    void applyWindowColours();
    void updateSelectAllShortcut(QWidget* focused);
    // The view-style button's action for a view page number (its tag).
    static ActionId viewStyleAction(int tag);

    void FormShowOrResize();
    void FormStartUp(const QString& argument);
    // The saved folder, checked on a worker (the home folder when it went), then the saved view.
    void startFromSavedFolder(const QString& argument);
    void finishStartUp();
    // The folder a picture or folder argument names, as written; empty for a collection.
    static std::string commandLineFolder(const QString& argument);
    void restoreViewPage();
    void newListSteps(bool thumbHeader, bool galleryHeader, bool display = true);
    void addListedRows(std::vector<FileRow> rows, int lastIndex);
    // Runs then once the folder being listed is in the list; at once when none is.
    void afterListing(std::function<void()> then);
    int browserPanelWidth() const;

    WindowState state_;
    FileList list_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;

    std::vector<ActionDef> actionDefs_;
    std::array<QAction*, kActionCount> actions_{};

    // Controls (owned by Qt's parent chain).
    QStackedWidget* nbMain_ = nullptr;
    WelcomePage* welcome_ = nullptr;
    Ribbon* tbMain_ = nullptr;
    BrowserPanel* browser_ = nullptr;
    QSplitter* sptMain_ = nullptr;
    QStackedWidget* nbViewStyle_ = nullptr;
    PacedProgressBar* pbar_ = nullptr;
    QLabel* sbarText_ = nullptr;
    QLabel* lblLVHeader_ = nullptr;
    QTableView* lvListView_ = nullptr;
    ListViewPage* listPage_ = nullptr;
    QMenu* popMRU_ = nullptr;
    QMenu* popOptions_ = nullptr;
    QMenu* popListView_ = nullptr;
    QMenu* popWallpaper_ = nullptr;
    QMenu* popClipboard_ = nullptr;
    QMenu* popSorvane_ = nullptr;
    QMenu* popExtraAdd_ = nullptr;
    QMenu* popExtraDelete_ = nullptr;
    QToolButton* viewButtons_[4] = {};

    // Composed subsystem pieces.
    // Before the commands, which let go of their jobs when they go.
    std::unique_ptr<JobRunner> jobs_;
    QToolButton* btnStopJob_ = nullptr;
    std::unique_ptr<CollectionCommands> coll_;
    std::unique_ptr<RenamerCommands> renamer_;
    std::unique_ptr<ListSourceCommands> listSources_;
    std::unique_ptr<FileToolCommands> fileTools_;
    std::unique_ptr<SelectionCommands> selection_;
    std::unique_ptr<SimilarCommands> similar_;
    std::unique_ptr<ClipboardCommands> clipboard_;
    std::unique_ptr<SorvaneCommands> sorvane_;
    std::unique_ptr<TagCommands> tags_;
    std::unique_ptr<FavoritesCommands> favs_;
    FileChangeFollower fileChanges_;
    GalleryPage* gallery_ = nullptr;
    ThumbnailPage* thumbs_ = nullptr;

    QString thumbListHeader_;  // the thumbnail page's header for the current list
    std::string listHeaderPath_;  // the picture the list view's header names; empty at rest
    int sortColumn_ = -1;         // the rows are in that column's order; -1 in the order they came
    int savedPanelWidth_ = 335;
    bool building_ = false;
    JobRunner::JobId listJob_ = 0;
    JobRunner::JobId headerJob_ = 0;  // the list view's size of the clicked picture
    bool listShownFirst_ = false;
    // The command line's picture, shown first as soon as the listing reaches it (not the
    // folder's first picture before it): empty when none is awaited.
    std::string awaitedPicture_;
    bool firstListing_ = true;  // the start-up's listing, which says what it found
    std::vector<std::function<void()>> afterListing_;
    bool closing_ = false;
    bool started_ = false;
};

} // namespace kalmora
