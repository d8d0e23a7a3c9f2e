// Start-up state, the settings file, the recently used collections, the command line,
// dropped files and the window's show/resize/close events.
#include "mainwindow/TfrmMain.h"
#include "mainwindow/BrowserPanel.h"

#include "tools/ui/DirListPanel.h"
#include "tools/ui/SearchPanel.h"

#include "collection/ui/CollectionCommands.h"
#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "mainwindow/GalleryPage.h"
#include "pictures/FileTypes.h"
#include "workspace/RecentFiles.h"
#include "workspace/Settings.h"
#include "workspace/ToolTipText.h"
#include "platform/Platform.h"
#include "platform/QtBridge.h"
#include "tags/ui/FavoritesCommands.h"
#include "tags/ui/TagCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace kalmora {

namespace {

std::string folderOf(const std::string& path) { return SplitPath(path).folder; }
std::string nameOf(const std::string& path) { return SplitPath(path).name; }

} // namespace

void TfrmMain::LoadSettings()
{
    Settings st;
    if (const Outcome read = st.load(state_.FSettingsFile, HomeFolder()); !read)  // unreadable: start on the defaults
        setStatus(QString("Settings could not be read: %1").arg(QString::fromLocal8Bit(read.text().c_str())));

    browser_->searchPanel()->restore(st);

    state_.FMRUList.insert(state_.FMRUList.end(), st.fileMRU.begin(), st.fileMRU.end());

    // Browser folder: the saved one; start-up checks on a worker that it still exists.
    if (!st.browserPath.empty())
        browser_->setRootAndPath(st.browserRoot, st.browserPath);
    else
        browser_->setRootAndPath("/", HomeFolder());

    state_.FUseRelativePaths = st.useRelativePaths;
    browser_->dirListPanel()->restore(st);
    state_.FThumbSize = st.thumbSize;
    state_.FUseSharedCache = st.useSharedCache;
    state_.FPrefetchMB = st.prefetchMB;
    savedPanelWidth_ = st.browsePanelWidth;
    sptMain_->setSizes({savedPanelWidth_, std::max(1, sptMain_->width() - savedPanelWidth_)});
    showViewPage(ViewPage(st.viewPage));
    action(ActionId::actGalleryStretch)->setChecked(st.galleryStretch);
    SyncViewStyleButtons();

    favs_->appendFavorites(st.favorites);
    tags_->LoadTagList();
    action(ActionId::actOptionsUseRelative)->setChecked(state_.FUseRelativePaths);
    showBrowserTab(BrowserTab::tsBrowser);
}

// The saved view, once the browser's folder is listed.
void TfrmMain::restoreViewPage()
{
    const ViewPage page = viewPage();
    if (page == ViewPage::Gallery) {
        state_.FCurrentIndex = 0;
        if (!list_.isEmpty())
            selectRow(0, true);
        DisplayPicture(0);
    } else if (page == ViewPage::Thumbs) {
        state_.FThumbPageStart = 0;
        state_.FLastInfoIndex = -1;
        showViewPage(ViewPage::List);
        tvBrowserClick();
        // No fixed pause here: the thumbnail page lays itself out once the window has its size.
        if (!list_.isEmpty()) {
            selectRow(0, true);
            state_.FLastInfoIndex = 0;
            state_.FCurrentIndex = 0;
        }
        showViewPage(ViewPage::Thumbs);
        state_.FThumbsDirty = true;
        BuildThumbnailPage();
    }
}

void TfrmMain::SaveSettings()
{
    Settings st;
    browser_->searchPanel()->store(st);
    st.fileMRU = state_.FMRUList;
    st.browserRoot = browser_->root();
    st.browserPath = browser_->path();
    st.viewPage = int(viewPage());
    st.favorites = favs_->favorites();
    st.useRelativePaths = state_.FUseRelativePaths;
    browser_->dirListPanel()->store(st);
    st.thumbSize = state_.FThumbSize;
    st.useSharedCache = state_.FUseSharedCache;
    st.prefetchMB = state_.FPrefetchMB;
    st.browsePanelWidth = browserPanelWidth();
    st.galleryStretch = action(ActionId::actGalleryStretch)->isChecked();
    const Outcome saved = st.save(state_.FSettingsFile);
    tags_->SaveTagList();  // its own file; a failure there is reported by the tag commands
    if (!saved)
        setStatus(QString("Settings could not be saved: %1").arg(QString::fromLocal8Bit(saved.text().c_str())));
}

int TfrmMain::browserPanelWidth() const
{
    // Before the window is shown the panel has no real width yet; keep what was loaded.
    return browser_->isVisible() ? std::max(335, browser_->width()) : savedPanelWidth_;
}

void TfrmMain::AddToMRU(const std::string& path)
{
    // Added at once; which entries went is asked on a worker, so that a collection on a drive
    // that stopped answering holds nothing up, and those found gone leave afterwards.
    RecentFiles(state_.FMRUList, [](const std::string&) { return true; }).add(path);
    SaveSettings();
    auto gone = std::make_shared<std::vector<std::string>>();
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    spec.work = [entries = state_.FMRUList, gone](JobControl& job) {
        std::vector<std::string> missing;
        for (const std::string& entry : entries) {
            job.at(entry);
            std::error_code ec;
            if (!std::filesystem::exists(entry, ec))
                missing.push_back(entry);
        }
        job.post([gone, missing] { *gone = missing; });
    };
    spec.done = [this, gone](bool) {
        if (gone->empty())
            return;
        std::erase_if(state_.FMRUList, [&](const std::string& entry) {
            return std::find(gone->begin(), gone->end(), entry) != gone->end();
        });
        SaveSettings();
    };
    jobs_->start(std::move(spec));
}

void TfrmMain::filesChanged(FileChanges changes)
{
    fileChanges_.follow(state_.FUseSharedCache, std::move(changes));
}

void TfrmMain::popMRUPopup()
{
    popMRU_->clear();
    for (const std::string& path : state_.FMRUList) {
        QAction* entry = popMRU_->addAction(pathToQ(RecentFiles::caption(path)));
        entry->setData(pathToQ(path));
        entry->setToolTip(ToolTipText(pathToQ(path)));
        connect(entry, &QAction::triggered, this, [this, entry] { mnuItemClick(entry->data().toString()); });
    }
}

void TfrmMain::mnuItemClick(const QString& path)
{
    if (!path.isEmpty())
        coll_->OpenCollection(pathFromQ(path));
}

std::string TfrmMain::commandLineFolder(const QString& argument)
{
    if (argument.isEmpty())
        return {};
    // Taken as written: nothing here asks the drive.
    const std::string a = pathFromQ(QFileInfo(argument).absoluteFilePath());
    const std::string ext = ExtractFileExt(a);
    if (SameText(ext, ".Kalmora"))
        return {};
    return IsSupportedExtension(ext) ? folderOf(a) : a;
}

void TfrmMain::HandleCommandLine(const QString& argument, std::function<void(bool listed)> handled)
{
    showMainPage(1);
    const std::string a = pathFromQ(QFileInfo(argument).absoluteFilePath());
    const std::string folder = commandLineFolder(argument);
    if (folder.empty()) {
        coll_->OpenCollection(a);
        if (handled)
            handled(true);
        return;
    }
    const bool picture = folder != a;
    // The folder is checked on a worker: a drive that does not answer keeps nothing waiting.
    browser_->whenFolder(folder, [this, a, folder, picture, handled](bool isFolder) {
        if (!isFolder) {
            // A picture outside any folder cannot be shown, and anything else is not ours.
            if (handled)
                handled(false);
            return;
        }
        if (picture) {
            browser_->setRootAndPath(BrowserPanel::driveOf(folder), folder);
            awaitedPicture_ = nameOf(a);
            tvBrowserClick();  // lists the folder unless start-up listed it already
            showViewPage(ViewPage::Gallery);
            SyncViewStyleButtons();
            afterListing([this, a] { showCommandLinePicture(a); });
        } else {
            browser_->setRootAndPath(BrowserPanel::driveOf(folder), IncludeTrailingDelimiter(folder));
            showBrowserTab(BrowserTab::tsBrowser);
            showViewPage(ViewPage::List);
            tvBrowserClick();
            SyncViewStyleButtons();
        }
        if (handled)
            afterListing([handled] { handled(true); });
    });
}

void TfrmMain::showCommandLinePicture(const std::string& a)
{
    awaitedPicture_.clear();
    {
        state_.FCurrentIndex = -1;
        const std::string name = nameOf(a);
        for (int i = 0; i < list_.count(); ++i)
            if (SamePath(list_.row(i).fileName, name)) {
                selectRow(i, true);
                state_.FCurrentIndex = i;
            }
        if (state_.FCurrentIndex != -1)
            DisplayPicture(state_.FCurrentIndex);
        else
            gallery_->loadPictureDirect(pathToQ(a));  // a failure leaves what was shown
        if (!list_.isEmpty() && selectedRow() < 0)
            selectRow(0, true);
    }
}

void TfrmMain::FormDropFiles(const QStringList& paths)
{
    if (building_)
        return;  // a list is being built; a drop now would replace it under the builder
    browser_->dropFiles(paths);
}

void TfrmMain::FormShowOrResize()
{
    if (state_.FThumbLayoutPending && viewPage() == ViewPage::Thumbs) {
        state_.FThumbLayoutPending = false;
        state_.FLastInfoIndex = -1;
        state_.FThumbsDirty = true;
        BuildThumbnailPage();
    }
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormShowOrResize();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        FormShowOrResize();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        SaveSettings();
        coll_->closeCollection();
    }
    event->accept();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && !building_)
        event->acceptProposedAction();
}

QStringList TfrmMain::localPathsOf(const QMimeData& mime)
{
    QStringList paths;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QStringList paths = localPathsOf(*event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    FormDropFiles(paths);
}

} // namespace kalmora
