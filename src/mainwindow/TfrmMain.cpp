// TfrmMain: construction, layout and the MainContext door. The handlers live in
// TfrmMainActions.cpp, TfrmMainSettings.cpp, TfrmMainListView.cpp and TfrmMainHelp.cpp;
// the browser panel is a widget of its own (BrowserPanel).
#include "mainwindow/TfrmMain.h"

#include "collection/ui/CollectionCommands.h"
#include "tags/ui/FavoritesCommands.h"
#include "tags/ui/TagCommands.h"
#include "foundation/FileUtils.h"
#include "interchange/ui/SorvaneCommands.h"
#include "mainwindow/GalleryPage.h"
#include "mainwindow/BrowserPanel.h"
#include "mainwindow/CaptionBar.h"
#include "mainwindow/ListViewPage.h"
#include "mainwindow/ThumbnailPage.h"
#include "mainwindow/WelcomePage.h"
#include "platform/Platform.h"
#include "platform/ui/Dialogs.h"
#include "platform/QtBridge.h"
#include "platform/ui/Ribbon.h"
#include "tools/ui/ListSourceCommands.h"
#include "tools/ui/RenamerCommands.h"
#include "tools/ui/ClipboardCommands.h"
#include "tools/ui/FileToolCommands.h"
#include "tools/ui/SelectionCommands.h"
#include "tools/ui/SimilarCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTimer>
#include <QVBoxLayout>

namespace kalmora {

namespace {

// A static inside the function is made on first use and shared by all windows; empty means that no
// override is set.
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

const QColor kWindowColour(199, 216, 237);

} // namespace

// Without an override this asks Qt for the executable's folder, which needs the application object
// to exist.
QString TfrmMain::programFolder()
{
    return programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
}

void TfrmMain::setProgramFolder(const QString& folder) { programFolderOverride() = folder; }

QString TfrmMain::helpFolder()
{
    // Beside the program in the build tree; an installed copy keeps them in share/kalmora.
    const QString beside = programFolder() + "/Help";
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed = QDir::cleanPath(programFolder() + "/../share/kalmora/Help");
    // When neither folder exists the one beside the program is returned, so callers get a usable
    // path but cannot take it as proof that the pages are there.
    return QFileInfo(installed).isDir() ? installed : beside;
}

// The order of construction carries dependencies: actions, then the job runner and command
// objects, then the pages, then the layout that puts them in place. The browser panel takes its
// tabs from the favorites, collection and tag commands, so those must stand before
// buildMainInterface. The slow work is left to FormStartUp.
TfrmMain::TfrmMain(const QStringList& args, Dialogs* dialogs, QWidget* parent) : QMainWindow(parent)
{
    // Dialogs passed in stay the caller's and must outlive the window; otherwise the window makes
    // and owns a set. Either way dialogs_ is what the rest uses.
    if (dialogs) {
        dialogs_ = dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    EnsureIconTheme();
    setObjectName("frmMain");
    setWindowTitle("Kalmora");
    setAcceptDrops(true);

    // Actions first: the pages and commands below look theirs up by name.
    buildActions();
    jobs_ = std::make_unique<JobRunner>(static_cast<MainContext&>(*this));
    coll_ = std::make_unique<CollectionCommands>(static_cast<MainContext&>(*this));
    renamer_ = std::make_unique<RenamerCommands>(static_cast<MainContext&>(*this));
    listSources_ = std::make_unique<ListSourceCommands>(static_cast<MainContext&>(*this));
    fileTools_ = std::make_unique<FileToolCommands>(static_cast<MainContext&>(*this));
    selection_ = std::make_unique<SelectionCommands>(static_cast<MainContext&>(*this));
    similar_ = std::make_unique<SimilarCommands>(static_cast<MainContext&>(*this));
    clipboard_ = std::make_unique<ClipboardCommands>(static_cast<MainContext&>(*this));
    // Takes the collection commands by reference, so coll_ has to be made first; the destructor
    // releases the two in reverse.
    sorvane_ = std::make_unique<SorvaneCommands>(static_cast<MainContext&>(*this), *coll_);
    tags_ = std::make_unique<TagCommands>(static_cast<MainContext&>(*this));
    favs_ = std::make_unique<FavoritesCommands>(static_cast<MainContext&>(*this));
    // Both pages are made without a parent; buildViewArea adds them to the view stack, which then
    // owns them.
    gallery_ = new GalleryPage(*this);
    thumbs_ = new ThumbnailPage(*this);
    buildMenus();

    nbMain_ = new QStackedWidget(this);
    nbMain_->setObjectName("nbMain");
    welcome_ = new WelcomePage(*dialogs_, [] { return helpFolder(); });
    connect(welcome_->btnMain, &QPushButton::clicked, this, &TfrmMain::btnMainClick);
    connect(welcome_->btnNewFile, &QPushButton::clicked, this, &TfrmMain::btnNewFileClick);
    connect(welcome_->btnOpenFile, &QPushButton::clicked, this, &TfrmMain::btnOpenFileClick);
    connect(welcome_->btnOpenFile1, &QPushButton::clicked, this, &TfrmMain::btnOpenFile1Click);
    connect(welcome_->btnExit, &QPushButton::clicked, action(ActionId::actAppExit), &QAction::trigger);
    nbMain_->addWidget(welcome_);
    // The order fixes the page numbers: 0 is the welcome page, 1 the main interface, as
    // showMainPage expects.
    nbMain_->addWidget(buildMainInterface());
    setCentralWidget(nbMain_);

    sbarText_ = new QLabel("Welcome to Kalmora");
    sbarText_->setObjectName("sbarText");
    sbarText_->setTextFormat(Qt::PlainText);
    QFont italic = sbarText_->font();
    italic.setItalic(true);
    sbarText_->setFont(italic);
    statusBar()->setObjectName("sbar");
    statusBar()->addWidget(sbarText_, 1);
    // Stops the work that takes time, a drive that does not answer included.
    btnStopJob_ = new QToolButton;
    btnStopJob_->setObjectName("btnStopJob");
    btnStopJob_->setText("Stop");
    btnStopJob_->hide();
    statusBar()->addPermanentWidget(btnStopJob_);
    connect(btnStopJob_, &QToolButton::clicked, jobs_.get(), &JobRunner::stopAll);
    // The button follows the runner: it appears while there is work that can be stopped and goes
    // when there is none.
    connect(jobs_.get(), &JobRunner::jobsChanged, this, [this] { btnStopJob_->setVisible(jobs_->stoppable()); });
    applyWindowColours();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { updateSelectAllShortcut(now); });
    // Called once by hand, since focusChanged tells nothing until the focus first moves.
    updateSelectAllShortcut(nullptr);

    // FormCreate.
    state_.FThumbLayoutPending = true;
    state_.FMRUList.clear();
    state_.FSettingsFile = IncludeTrailingDelimiter(GetSpecialFolder("AppData")) + "Kalmora/Settings.cfg";
    state_.FLastBrowsedPath.clear();
    pbar_->hide();
    state_.FThumbSize = 150;
    state_.FThumbsDirty = true;
    state_.FLastInfoIndex = -1;
    LoadHtmlPage(helpFolder() + "/Welcome.html");
    showBrowserTab(BrowserTab::tsBrowser);
    // Comes after the settings path and the starting values above; run earlier, anything it
    // restored into those fields would be overwritten.
    LoadSettings();
    // The window shows first: listing the folder and the command line wait for the event loop.
    QString argument;
    // The first argument is the program itself, so the second is the one that counts, and further
    // ones are ignored. With an argument the welcome page is skipped.
    if (args.size() > 1) {
        argument = args.at(1);
        showMainPage(1);
    }
    // Tying the timer to this window drops the call if the window is gone before the event loop
    // gets to it.
    QTimer::singleShot(0, this, [this, argument] { FormStartUp(argument); });
}

// Chooses between two starts. An argument that yields a folder is handled at once, and the saved
// folder is used only if that listing fails. Any other argument, an empty one included, goes by
// way of the saved folder. Both ways end in finishStartUp unless the window is closing.
void TfrmMain::FormStartUp(const QString& argument)
{
    if (closing_)
        return;
    // A folder or picture given stands for the saved folder, which is then not read at all:
    // a drive of it that does not answer keeps nothing waiting.
    if (commandLineFolder(argument).empty()) {
        // The argument is passed along although it named no folder; it is handled once the saved
        // folder is listed.
        startFromSavedFolder(argument);
        return;
    }
    // After a failed listing the saved folder is opened with an empty argument, so the one that
    // failed is not tried again.
    HandleCommandLine(argument, [this](bool listed) {
        if (listed)
            finishStartUp();
        else
            startFromSavedFolder({});
    });
}

// Asks without blocking whether the saved path is a folder, then lists it, or the home folder in
// its place. The steps run later as callbacks, so closing_ is tested again in each stage that
// would touch the window.
void TfrmMain::startFromSavedFolder(const QString& argument)
{
    // The callbacks outlive this function, so the lambdas are copied into one another; capturing
    // them by reference would leave them dangling.
    auto begin = [this, argument] {
        if (closing_)
            return;
        // The click starts the listing and afterListing waits for it, so the two must stay in this
        // order.
        tvBrowserClick();
        // The window answers meanwhile, however long the folder's drive takes.
        afterListing([this, argument] {
            if (closing_)
                return;
            // The saved view comes back before the argument is handled, so that whatever the
            // argument opens has the last word.
            restoreViewPage();
            if (!argument.isEmpty())
                HandleCommandLine(argument);
            finishStartUp();
        });
    };
    auto home = [this, begin] {
        browser_->setRootAndPath("/", HomeFolder());
        begin();
    };
    // The home fallback is passed twice: for a path that is not a folder, and as the last callback
    // of whenFolder.
    browser_->whenFolder(
        browser_->path(),
        [begin, home](bool isFolder) {
            if (isFolder)
                begin();
            else
                home();
        },
        home);
}

void TfrmMain::finishStartUp()
{
    if (closing_)
        return;
    // Set before the signal, so that its receivers already find the window started.
    started_ = true;
    emit startedUp();
}

TfrmMain::~TfrmMain()
{
    // The collection commands filter events of the categories list, which lives in the
    // browser panel: they go first, while every widget still stands; then the pages, which
    // refer to this window through MainContext.
    disconnect(qApp, nullptr, this, nullptr);  // no focus news while the members go
    sorvane_.reset();
    coll_.reset();
    // Deleted here and not left to the base class: QWidget destroys its children after the members
    // of this class are gone, and the table would then outlive the list it shows.
    delete nbMain_;
    nbMain_ = nullptr;
}

void TfrmMain::applyWindowColours()
{
    // Starts from the current palette, so roles not named here keep their colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowColour);
    pal.setColor(QPalette::Base, QColor(222, 232, 245));
    pal.setColor(QPalette::AlternateBase, kWindowColour);
    pal.setColor(QPalette::Highlight, QColor(51, 102, 170));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(pal);
    statusBar()->setStyleSheet("QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                               " stop:0 #dbe6f4, stop:1 #b9cde6); border-top: 1px solid #8fa9c8; }"
                               " QLabel { color: #1e3b61; padding-left: 4px; }");
}

// ----- layout -----

QWidget* TfrmMain::buildMainInterface()
{
    auto* page = new QWidget;
    page->setObjectName("pgMain");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates tbMain_, which the next line puts in the layout.
    buildRibbon();
    column->addWidget(tbMain_);

    sptMain_ = new QSplitter(Qt::Horizontal, page);
    sptMain_->setObjectName("sptMain");
    sptMain_->setHandleWidth(5);
    sptMain_->setChildrenCollapsible(false);
    sptMain_->addWidget(buildBrowserPanel());
    sptMain_->addWidget(buildViewArea());
    // When the window is resized the browser panel keeps its width and the view area takes the
    // difference.
    sptMain_->setStretchFactor(0, 0);
    sptMain_->setStretchFactor(1, 1);
    sptMain_->setSizes({335, 1000});
    // Remembers the width the user dragged the panel to.
    connect(sptMain_, &QSplitter::splitterMoved, this, [this] { savedPanelWidth_ = browser_->width(); });
    column->addWidget(sptMain_, 1);
    return page;
}

QWidget* TfrmMain::buildBrowserPanel()
{
    // The categories list belongs to the collection commands; the tab only holds it.
    auto* categories = new QWidget;
    auto* holder = new QVBoxLayout(categories);
    holder->setContentsMargins(0, 0, 0, 0);
    // With no panel to show the tab is still made, only empty, so the positions of the other tabs
    // do not shift.
    if (QWidget* panel = coll_->categoriesPanel())
        holder->addWidget(panel);
    browser_ = new BrowserPanel(*this, {favs_->favoritesPanel(), categories, tags_->tagPanel()});
    return browser_;
}

// Builds the stack of views with the progress bar beneath it, and ties the table's signals to the
// handlers. The gallery and thumbnail pages must have been made already.
QWidget* TfrmMain::buildViewArea()
{
    auto* area = new QWidget;
    area->setObjectName("pnlMain");
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    nbViewStyle_ = new QStackedWidget(area);
    nbViewStyle_->setObjectName("nbViewStyle");
    listPage_ = new ListViewPage(*this, list_);
    lblLVHeader_ = listPage_->lblLVHeader;
    lvListView_ = listPage_->lvListView;
    connect(listPage_->btnPopup, &QToolButton::clicked, this, &TfrmMain::btnPopupClick);
    connect(lvListView_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmMain::lvListViewColumnClick);
    connect(lvListView_, &QTableView::clicked, this, [this] { lvListViewClick(); });
    // The arrow stays only while the rows are in its column's order (rows taken out keep it,
    // a new list or added rows seldom do); the header keeps to
    // the picture still current, whatever removed or reselected rows.
    connect(&list_, &QAbstractItemModel::modelReset, this, [this] {
        // A negative sort column means that no order is in force, so there is nothing to check or
        // forget.
        if (sortColumn_ >= 0 && !list_.isSortedBy(sortColumn_))
            forgetSortOrder();
        followListHeader();
    });
    // Added rows drop the order without a check, unlike a reset.
    connect(&list_, &QAbstractItemModel::rowsInserted, this, &TfrmMain::forgetSortOrder);
    connect(&list_, &QAbstractItemModel::layoutChanged, this, &TfrmMain::followListHeader);
    connect(&list_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // An edit matters only if it reaches the sorted column. Sorted by column 2, a change of
        // columns 1 to 3 drops the arrow and a change of columns 0 to 1 leaves it.
        if (sortColumn_ >= from.column() && sortColumn_ <= to.column())
            forgetSortOrder();
    });
    // These connections hang on the selection model made when the page set its list. Giving the
    // table another model would replace it and silently cut them off.
    connect(lvListView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::followListHeader);
    connect(lvListView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        followListHeader();
        // Moved there with the keys: the header names the new row, as a click on it does.
        if (lvListView_->hasFocus())
            lvListViewClick();
    });
    connect(lvListView_, &QTableView::doubleClicked, this, [this] { lvListViewDblClick(); });
    connect(lvListView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popListView_->popup(lvListView_->viewport()->mapToGlobal(pos)); });
    // Position in the stack is the view's number, as viewPage and showViewPage cast straight
    // between the two. The order of these addWidget calls must therefore match ViewPage.
    nbViewStyle_->addWidget(listPage_);
    gallery_->setObjectName("pgGallery");
    thumbs_->setObjectName("pgThumbs");
    nbViewStyle_->addWidget(gallery_);
    nbViewStyle_->addWidget(thumbs_);
    // Handed over to the gallery, the user is about to step: its neighbours are read ahead.
    connect(nbViewStyle_, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == int(ViewPage::Gallery))
            gallery_->prefetchAround(state_.FCurrentIndex);
    });
    // Fills positions 3 to 7 with blank pages, since QStackedWidget ignores a switch to an index
    // it does not have.
    for (int i = 3; i < 8; ++i) {
        auto* empty = new QWidget;
        empty->setObjectName(QString("pgView%1").arg(i));
        nbViewStyle_->addWidget(empty);
    }
    pbar_ = new PacedProgressBar(area);
    pbar_->setObjectName("pbar");
    pbar_->setFixedHeight(18);
    pbar_->setRange(0, 100);
    pbar_->setTextVisible(false);
    pbar_->setStyleSheet("QProgressBar { border: 1px solid #8fa9c8; background: #eef3fa; }"
                         " QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                         " stop:0 #7fb2f0, stop:0.5 #3b7dd8, stop:1 #2a63b5); }");
    column->addWidget(nbViewStyle_, 1);
    column->addWidget(pbar_);
    return area;
}

// ----- MainContext -----

std::vector<int> TfrmMain::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : lvListView_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt gives the rows in the order of its selection ranges, not of the list; callers get them
    // ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives the topmost selected row, which need not be the current one, or -1 when nothing is
// selected.
int TfrmMain::selectedRow() const
{
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool TfrmMain::isRowSelected(int row) const
{
    return list_.validIndex(row) && lvListView_->selectionModel()->isRowSelected(row, {});
}

void TfrmMain::selectRow(int row, bool exclusive)
{
    QItemSelectionModel* sel = lvListView_->selectionModel();
    // Clearing comes before the range check, so an invalid row with exclusive set leaves nothing
    // selected.
    if (exclusive)
        sel->clearSelection();
    if (!list_.validIndex(row))
        return;
    const QModelIndex index = list_.index(row, 0);
    // Select without Clear keeps other rows selected, so a non-exclusive call adds to them. Making
    // the row current also fires currentChanged, and the list header follows.
    sel->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lvListView_->scrollTo(index);
}

// Changes the selection alone: the current row and the scroll position stay, which suits marking
// many rows in a loop.
void TfrmMain::setRowSelected(int row, bool selected)
{
    if (!list_.validIndex(row))
        return;
    lvListView_->selectionModel()->select(list_.index(row, 0), (selected ? QItemSelectionModel::Select
                                                                          : QItemSelectionModel::Deselect)
                                                                   | QItemSelectionModel::Rows);
}

void TfrmMain::ClearSelection()
{
    lvListView_->selectionModel()->clearSelection();
}

void TfrmMain::InvertSelection()
{
    // On an empty list the range below would end at row -1.
    if (list_.isEmpty())
        return;
    const QItemSelection all(list_.index(0, 0), list_.index(list_.count() - 1, FileList::ColumnCount - 1));
    // One toggle over the full range flips all rows in a single selection change. It spans all
    // columns, so that rows flip whole.
    lvListView_->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TfrmMain::setStatus(const QString& text) { sbarText_->setText(text); }
QString TfrmMain::statusText() const { return sbarText_->text(); }

void TfrmMain::progressStart(int maximum)
{
    // Negative maxima are raised to 0, and a range of 0 to 0 makes QProgressBar show a busy
    // animation instead of a share done.
    pbar_->setRange(0, std::max(0, maximum));
    // Bypasses the pacing and cancels a step still waiting from earlier work, which would
    // otherwise land on the new bar.
    pbar_->showNow(0);
    pbar_->show();
}

// May be called as often as the work likes; values that come too close together are held back and
// the latest is shown.
void TfrmMain::progressStep(int value) { pbar_->step(value); }

void TfrmMain::progressDone()
{
    // Also stops the pacing timer, so no late step changes the bar once it is hidden.
    pbar_->showNow(0);
    pbar_->hide();
}

ViewPage TfrmMain::viewPage() const { return ViewPage(nbViewStyle_->currentIndex()); }

void TfrmMain::showViewPage(ViewPage page) { nbViewStyle_->setCurrentIndex(int(page)); }

void TfrmMain::showMainPage(int page) { nbMain_->setCurrentIndex(page); }
int TfrmMain::mainPage() const { return nbMain_->currentIndex(); }

void TfrmMain::showBrowserTab(BrowserTab tab) { browser_->showTab(tab); }

QString TfrmMain::browserTabName() const { return browser_->currentTabName(); }
void TfrmMain::setBrowserEnabled(bool enabled) { browser_->setEnabled(enabled); }
std::string TfrmMain::browserFolder() const { return browser_->path(); }

void TfrmMain::tvBrowserClick()
{
    if (building_)
        return;  // the panel is disabled meanwhile; other callers must not start a second build
    browser_->tvBrowserClick();
}

void TfrmMain::NavigateToPath(const std::string& folder) { browser_->NavigateToPath(folder); }

void TfrmMain::setViewStyleButtonsEnabled(bool enabled)
{
    for (int tag = 0; tag < 3; ++tag)   // "Coming Soon" stays disabled
        action(viewStyleAction(tag))->setEnabled(enabled);
}

const std::vector<std::string>& TfrmMain::tagList() const { return tags_->tagList(); }
const std::vector<std::string>& TfrmMain::favorites() const { return favs_->favorites(); }

QToolButton* TfrmMain::viewStyleButton(int tag) const
{
    // Covers four buttons, the disabled one included, and gives null for any other tag.
    return tag >= 0 && tag < 4 ? viewButtons_[tag] : nullptr;
}

void TfrmMain::setWindowCaption(const QString& caption) { setWindowTitle(caption); }

void TfrmMain::forgetBrowsedFolder() { state_.FLastBrowsedPath.clear(); }

void TfrmMain::invalidateThumbnails(bool fromFirst) { state_.invalidateThumbnails(fromFirst); }

// Resets state and header without drawing anything; the thumbnails change when BuildThumbnailPage
// runs.
void TfrmMain::startThumbnailsOver(const QString& header)
{
    state_.FThumbPageStart = 0;
    state_.FLastInfoIndex = -1;
    thumbs_->setHeader(header);
}

void TfrmMain::showPicture(int index)
{
    // Stored first, so code reached from DisplayPicture already sees the new index.
    state_.FCurrentIndex = index;
    DisplayPicture(index);
}

// Moves the current picture without showing it. If the gallery is opened next, the view stack's
// handler reads ahead around this index.
void TfrmMain::aimGallery(int index) { state_.FCurrentIndex = index; }

// The id's number is the position in actions_, so buildActions has to run before any lookup.
QAction* TfrmMain::action(ActionId id) { return actions_.at(size_t(id)); }

QString TfrmMain::listHeaderText() const { return lblLVHeader_->text(); }

QStringList TfrmMain::dirList() const { return browser_->dirList(); }

void TfrmMain::DisplayPicture(int index) { gallery_->DisplayPicture(index); }
void TfrmMain::BuildThumbnailPage() { thumbs_->BuildThumbnailPage(); }

} // namespace kalmora
