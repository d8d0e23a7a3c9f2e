// Start-up state, the settings file, the recently used collections, the command line,
// dropped files and the window's show/resize/close events.
#include "mainwindow/TfrmMain.h"

#include "collection/ui/CollectionCommands.h"
#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "mainwindow/GalleryPage.h"
#include "mainwindow/workspace/FileTypes.h"
#include "platform/Platform.h"
#include "platform/QtBridge.h"
#include "tags/TagRegistry.h"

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

namespace kalmora {

namespace {

std::string folderOf(const std::string& path) { return SplitPath(path).folder; }
std::string nameOf(const std::string& path) { return SplitPath(path).name; }

std::string settingsFolder(const std::string& settingsFile) { return folderOf(settingsFile); }

} // namespace

void TfrmMain::LoadSettings()
{
    QDir().mkpath(pathToQ(settingsFolder(state_.FSettingsFile)));
    std::unique_ptr<TBigIniFile> ini;
    try {
        ini = std::make_unique<TBigIniFile>(state_.FSettingsFile);
    } catch (const IniFileError& e) {
        // An unreadable settings file starts the program on the defaults.
        setStatus(QString("Settings could not be read: %1").arg(QString::fromLocal8Bit(e.what())));
        ini = std::make_unique<TBigIniFile>(std::string());
    }

    // Search tab.
    cboSearchType_->setCurrentIndex(std::clamp(ini->ReadInteger("Search", "Type", 0), 0, 1));
    std::vector<std::string> terms;
    ini->ReadList("SearchMRU", terms, "");
    for (const std::string& t : terms)
        txtSearchTerm_->addItem(toQ(t));
    txtSearchTerm_->setEditText(toQ(ini->ReadString("Search", "LastTerm", "")));
    chkRecurse_->setChecked(ini->ReadBool("Search", "Recurse", false));
    deDir_->setText(pathToQ(ini->ReadString("Search", "LastPath", "")));

    ini->ReadList("FileMRU", state_.FMRUList, "");

    // Browser folder: the saved one when it still exists, else the platform's defaults.
    const std::string root = ini->ReadString("Browser", "Root", "/");
    const std::string path = ini->ReadString("Browser", "Path", HomeFolder());
    if (IsFolder(path))
        setBrowserRootAndPath(root, path);
    else
        setBrowserRootAndPath("/", HomeFolder());
    tvBrowserClick();

    state_.FUseRelativePaths = ini->ReadBool("Settings", "UseRelativePaths", false);
    std::vector<std::string> dirs;
    ini->ReadList("DirCollate", dirs, "");
    for (const std::string& d : dirs)
        memDirs_->appendPlainText(pathToQ(d));
    state_.FThumbSize = ini->ReadInteger("Settings", "ThumbSize", 150);
    ini->ReadList("Favorites", favorites_, "");
    savedPanelWidth_ = std::max(335, int(ini->ReadInteger("Settings", "BrowsePanelWidth", 335)));
    sptMain_->setSizes({savedPanelWidth_, std::max(1, sptMain_->width() - savedPanelWidth_)});
    int page = ini->ReadInteger("ViewStyle", "Page", 0);
    if (page < 0 || page > 2)
        page = 0;  // the other pages are empty; an odd value must not leave the user there
    showViewPage(page);
    action("actGalleryStretch")->setChecked(ini->ReadBool("Gallery", "Stretch", true));
    SyncViewStyleButtons();

    if (page == 1) {
        state_.FCurrentIndex = 0;
        if (!list_.isEmpty())
            selectRow(0, true);
        DisplayPicture(0);
    } else if (page == 2) {
        state_.FThumbPageStart = 0;
        state_.FLastInfoIndex = -1;
        showViewPage(0);
        pumpMessages();
        tvBrowserClick();
        // No fixed pause here: the thumbnail page lays itself out once the window has its size.
        if (!list_.isEmpty()) {
            selectRow(0, true);
            state_.FLastInfoIndex = 0;
            state_.FCurrentIndex = 0;
        }
        showViewPage(2);
        pumpMessages();
        state_.FThumbsDirty = true;
        BuildThumbnailPage();
    }
    ini.reset();  // nothing changed: writes nothing

    lvFavs_->clear();
    for (const std::string& f : favorites_)
        new QListWidgetItem(FileList::sourceIcon(5), pathToQ(f), lvFavs_);
    LoadTagList();
    action("actOptionsUseRelative")->setChecked(state_.FUseRelativePaths);
    showBrowserTab("tsBrowser");
}

void TfrmMain::SaveSettings()
{
    QDir().mkpath(pathToQ(settingsFolder(state_.FSettingsFile)));
    try {
        TBigIniFile ini(state_.FSettingsFile);
        ini.WriteInteger("Search", "Type", cboSearchType_->currentIndex());
        std::vector<std::string> terms;
        for (int i = 0; i < txtSearchTerm_->count(); ++i)
            terms.push_back(fromQ(txtSearchTerm_->itemText(i)));
        ini.WriteList("SearchMRU", terms);
        ini.WriteString("Search", "LastTerm", fromQ(txtSearchTerm_->currentText()));
        ini.WriteBool("Search", "Recurse", chkRecurse_->isChecked());
        ini.WriteString("Search", "LastPath", pathFromQ(deDir_->text()));
        ini.WriteList("FileMRU", state_.FMRUList);
        ini.WriteString("Browser", "Root", browserRoot_);
        ini.WriteString("Browser", "Path", browserPath_);
        ini.WriteInteger("ViewStyle", "Page", viewPage());
        ini.WriteList("Favorites", favorites_);
        ini.WriteBool("Settings", "UseRelativePaths", state_.FUseRelativePaths);
        std::vector<std::string> dirs;
        for (const QString& line : dirList())
            dirs.push_back(pathFromQ(line));
        ini.WriteList("DirCollate", dirs);
        ini.WriteInteger("Settings", "ThumbSize", state_.FThumbSize);
        ini.WriteInteger("Settings", "BrowsePanelWidth", browserPanelWidth());
        ini.WriteBool("Gallery", "Stretch", action("actGalleryStretch")->isChecked());
        SaveTagList();
        ini.UpdateFile();
    } catch (const std::exception& e) {
        setStatus(QString("Settings could not be saved: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

int TfrmMain::browserPanelWidth() const
{
    // Before the window is shown the panel has no real width yet; keep what was loaded.
    return pnlBrowser_->isVisible() ? std::max(335, pnlBrowser_->width()) : savedPanelWidth_;
}

void TfrmMain::LoadTagList()
{
    const std::string file = TagRegistryFile();
    if (!FileExists(file))
        return;
    try {
        TBigIniFile store(file);
        std::vector<std::string> names;
        store.ReadList("TagRegistry", names, "");
        tags_ = std::move(names);
    } catch (const IniFileError& e) {
        setStatus(QString("Tags could not be read: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    lvTags_->clear();
    for (const std::string& t : tags_)
        new QListWidgetItem(FileList::sourceIcon(7), toQ(t), lvTags_);
}

void TfrmMain::SaveTagList()
{
    const std::string file = TagRegistryFile();
    if (!FileExists(file))
        return;
    TBigIniFile store(file);
    store.WriteList("TagRegistry", tags_);
    store.UpdateFile();
}

void TfrmMain::AddToMRU(const std::string& path)
{
    std::vector<std::string> kept;
    for (const std::string& p : state_.FMRUList)
        if (FileExists(p))
            kept.push_back(p);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    if (std::none_of(kept.begin(), kept.end(), [&](const std::string& p) { return SamePath(p, path); }))
        kept.push_back(path);
    state_.FMRUList = std::move(kept);
    SaveSettings();
}

void TfrmMain::popMRUPopup()
{
    popMRU_->clear();
    for (const std::string& path : state_.FMRUList) {
        // Doubled so that an ampersand in a file name shows instead of marking a mnemonic.
        QAction* entry = popMRU_->addAction(pathToQ(nameOf(path)).replace('&', QLatin1String("&&")));
        entry->setData(pathToQ(path));
        entry->setToolTip(pathToQ(path));
        connect(entry, &QAction::triggered, this, [this, entry] { mnuItemClick(entry->data().toString()); });
    }
}

void TfrmMain::mnuItemClick(const QString& path)
{
    if (!path.isEmpty())
        coll_->OpenCollection(pathFromQ(path));
}

void TfrmMain::HandleCommandLine(const QString& argument)
{
    showMainPage(1);
    const std::string a = pathFromQ(QFileInfo(argument).absoluteFilePath());
    const std::string ext = ExtractFileExt(a);
    if (SameText(ext, ".Kalmora")) {
        coll_->OpenCollection(a);
        return;
    }
    if (IsSupportedExtension(ext)) {
        const std::string folder = folderOf(a);
        if (IsFolder(folder)) {
            setBrowserRootAndPath(DriveOfPath(folder), folder);
            tvBrowserClick();  // lists the folder unless start-up listed it already
            showViewPage(1);
            SyncViewStyleButtons();
        }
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
        return;
    }
    if (IsFolder(a))
        NavigateToPath(IncludeTrailingDelimiter(a));
}

void TfrmMain::FormDropFiles(const QStringList& paths)
{
    if (building_)
        return;  // a list is being built; a drop now would replace it under the builder
    std::vector<std::string> pictures;
    progressStart(int(paths.size()) - 1);
    pumpMessages();
    for (int i = 0; i < paths.size(); ++i) {
        const std::string p = pathFromQ(paths.at(i));
        const std::string ext = ExtractFileExt(p);
        if (IsSupportedExtension(ext)) {
            pictures.push_back(p);
        } else if (ext.empty() && IsFolder(p)) {
            const QString line = paths.at(i);
            const QStringList lines = dirList();
            if (std::none_of(lines.begin(), lines.end(),
                             [&](const QString& l) { return SamePath(pathFromQ(l), p); }))
                memDirs_->appendPlainText(line);
        }
        progressStep(i);
        pumpMessages();
    }
    if (!pictures.empty())
        BuildFileList(&pictures, 0, true);
    progressDone();
}

void TfrmMain::FormShowOrResize()
{
    if (state_.FThumbLayoutPending && viewPage() == 2) {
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
