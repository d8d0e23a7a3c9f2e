// The action list as one table, the ribbon and the menus that show it.
#include "mainwindow/TfrmMain.h"

#include "about/ui/TfrmDLGAbout.h"
#include "collection/ui/CollectionCommands.h"
#include "interchange/ui/SorvaneCommands.h"
#include "tags/ui/FavoritesCommands.h"
#include "tags/ui/TagCommands.h"
#include "mainwindow/GalleryPage.h"
#include "mainwindow/ThumbnailPage.h"
#include "platform/ui/Ribbon.h"
#include "tools/ui/ListSourceCommands.h"
#include "tools/ui/RenamerCommands.h"
#include "tools/ui/ClipboardCommands.h"
#include "tools/ui/FileToolCommands.h"
#include "tools/ui/SelectionCommands.h"
#include "tools/ui/SimilarCommands.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace kalmora {

std::vector<ActionDef> TfrmMain::makeActionTable()
{
    // Handlers of composed command classes are reached through this window at trigger
    // time, so the table can be made before those classes exist.
    auto coll = [this](void (CollectionCommands::*slot)()) {
        return std::function<void()>([this, slot] { (coll_.get()->*slot)(); });
    };
    using C = CollectionCommands;
    auto renamer = [this](void (RenamerCommands::*slot)()) {
        return std::function<void()>([this, slot] { (renamer_.get()->*slot)(); });
    };
    auto lists = [this](void (ListSourceCommands::*slot)()) {
        return std::function<void()>([this, slot] { (listSources_.get()->*slot)(); });
    };
    auto files = [this](void (FileToolCommands::*slot)()) {
        return std::function<void()>([this, slot] { (fileTools_.get()->*slot)(); });
    };
    auto sel = [this](void (SelectionCommands::*slot)()) {
        return std::function<void()>([this, slot] { (selection_.get()->*slot)(); });
    };
    auto clip = [this](void (ClipboardCommands::*slot)()) {
        return std::function<void()>([this, slot] { (clipboard_.get()->*slot)(); });
    };
    using FT = FileToolCommands;
    using Sel = SelectionCommands;
    using K = ClipboardCommands;
    auto sorv = [this](void (SorvaneCommands::*slot)()) {
        return std::function<void()>([this, slot] { (sorvane_.get()->*slot)(); });
    };
    using S = SorvaneCommands;
    auto tag = [this](void (TagCommands::*slot)()) {
        return std::function<void()>([this, slot] { (tags_.get()->*slot)(); });
    };
    auto fav = [this](void (FavoritesCommands::*slot)()) {
        return std::function<void()>([this, slot] { (favs_.get()->*slot)(); });
    };
    using T = TagCommands;
    using F = FavoritesCommands;
    const std::function<void()> none;  // subsystem not built yet: the action stays disabled

    return {
        // name, caption, key, category, icon, handler
        {ActionId::actAppExit, "Exit", "Alt+F4", "App", "system-log-out", [this] { close(); }},
        {ActionId::actAppSettings, "Settings", "F10", "App", "preferences-system",
         [this] { popOptions_->popup(QCursor::pos()); }},
        {ActionId::actFileNew, "New", "Ctrl+N", "File", "document-new", coll(&C::actFileNewExecute)},
        {ActionId::actFileOpen, "Open", "Ctrl+O", "File", "document-open", coll(&C::actFileOpenExecute)},
        {ActionId::actFileSave, "Save", "Ctrl+S", "File", "document-save", coll(&C::actFileSaveExecute)},
        {ActionId::actFileSaveAs, "Save As...", "F12", "File", "document-save-as", coll(&C::actFileSaveAsExecute)},
        {ActionId::actFileProperties, "Properties", "F11", "File", "document-properties", coll(&C::actFilePropertiesExecute)},
        {ActionId::actCollectionAdd, "Add To Selected", "Ctrl+Ins", "Collection", "list-add", coll(&C::actCollectionAddExecute)},
        {ActionId::actCollectionDelete, "Delete From Selected", "Ctrl+Del", "Collection", "list-remove",
         coll(&C::actCollectionDeleteExecute)},
        // Ctrl+A is shared with Select All: see updateSelectAllShortcut.
        {ActionId::actCollectionAddCat, "Add Category", "", "Collection", "folder-new", coll(&C::actCollectionAddCatExecute)},
        {ActionId::actCollectionEditCat, "Edit Category", "Ctrl+E", "Collection", "accessories-text-editor",
         coll(&C::actCollectionEditCatExecute)},
        {ActionId::actCollectionDeleteCat, "Delete Category", "Ctrl+D", "Collection", "edit-delete",
         coll(&C::actCollectionDeleteCatExecute)},
        {ActionId::actCollectionPropertiesCat, "Propeties", "Ctrl+F11", "Collection", "document-properties",
         coll(&C::actCollectionPropertiesCatExecute)},
        {ActionId::actCollectionAddCatAll, "Add Entire List to Selected", "Ctrl+Shift+Ins", "Collection", "list-add",
         coll(&C::actCollectionAddCatAllExecute)},
        {ActionId::actCollectionDelCatAll, "Delete Entire List in Seleted", "Ctrl+Shift+Del", "Collection", "list-remove",
         coll(&C::actCollectionDelCatAllExecute)},
        {ActionId::actCatView, "View Selected Category", "Ctrl+F12", "Collection", "x-office-address-book",
         coll(&C::actCatViewExecute)},
        {ActionId::actCatSort, "Sort Categories", "", "Collection", "view-sort-ascending", coll(&C::actCatSortExecute)},
        {ActionId::actCollectionScan, "Scan", "Ctrl+F6", "Collection", "system-search", coll(&C::actCollectionScanExecute)},
        {ActionId::actCollectionVerify, "Verify Collection", "", "Collection", "emblem-ok-symbolic",
         coll(&C::actCollectionVerifyExecute)},
        {ActionId::actCollectionRelinkFolder, "Relink Folder...", "", "Collection", "folder-remote",
         coll(&C::actCollectionRelinkFolderExecute)},
        {ActionId::actHelpContents, "Contents", "F1", "Help", "help-browser", [this] { actHelpContentsExecute(); }},
        {ActionId::actHelpAbout, "About", "Ctrl+F1", "Help", "dialog-information",
         [this] { TfrmDLGAbout::actHelpAboutExecute(dialogs(), this); }},
        {ActionId::actFavAdd, "Add", "Ctrl+F", "Favorites", "emblem-favorite", fav(&F::actFavAddExecute)},
        {ActionId::actFavDelete, "Favorite Delete", "Ctrl+Alt+D", "Favorites", "edit-delete", fav(&F::actFavDeleteExecute)},
        {ActionId::actFavAddDir, "Add Directory", "Ctrl+Alt+F", "Favorites", "folder-new", fav(&F::actFavAddDirExecute)},
        {ActionId::actFavCollate, "Collate Favorites", "", "Favorites", "folder-saved-search", fav(&F::actFavCollateExecute)},
        {ActionId::actToolsLoadSetFile, "Open Sorvane Set", "", "Tools", "document-open",
         sorv(&S::actToolsLoadSetFileExecute)},
        {ActionId::actToolsLoadsvBrowseAdd, "Open svBrowseAdd File", "", "Tools", "document-open",
         sorv(&S::actToolsLoadsvBrowseAddExecute)},
        {ActionId::actCollectionSetToCat, "Sorvane Set to Category", "", "Collection", "go-jump",
         sorv(&S::actCollectionSetToCatExecute)},
        {ActionId::actCollectionCatToSets, "Export to Sorvane Sets and Library", "", "Collection", "document-save-as",
         sorv(&S::actCollectionCatToSetsExecute)},
        {ActionId::actClipboardCopyFilename, "Copy Filename to Clipboard", "Ctrl+Shift+C", "Clipboard", "edit-copy",
         clip(&K::actClipboardCopyFilenameExecute)},
        {ActionId::actClipboardCopyImage, "Copy Image to Clipboard", "Ctrl+C", "Clipboard", "edit-paste",
         clip(&K::actClipboardCopyImageExecute)},
        {ActionId::actToolsLoadListFile, "Load Text File into File List", "Ctrl+Shift+O", "Tools", "text-x-generic",
         lists(&ListSourceCommands::actToolsLoadListFileExecute)},
        {ActionId::actToolsSaveListToFile, "Save File List to File", "Ctrl+Alt+S", "Tools", "document-save",
         lists(&ListSourceCommands::actToolsSaveListToFileExecute)},
        {ActionId::actTagFile, "Tag File", "", "Tags", "bookmark-new", tag(&T::actTagFileExecute)},
        {ActionId::actTagAdd, "Add Tag", "", "Tags", "list-add", tag(&T::actTagAddExecute)},
        {ActionId::actTagDelete, "Delete Tag and Contents", "", "Tags", "edit-delete", tag(&T::actTagDeleteExecute)},
        {ActionId::actTagTidy, "Tidy Tag File", "", "Tags", "edit-clear", tag(&T::actTagTidyExecute)},
        {ActionId::actListViewCopyTo, "Copy Selected To...", "", "ListView", "edit-copy", files(&FT::actListViewCopyToExecute)},
        {ActionId::actListViewMoveTo, "Move Selected To...", "", "ListView", "edit-cut", files(&FT::actListViewMoveToExecute)},
        // Delete puts files in the trash, as file managers do; Shift+Delete deletes them for good.
        {ActionId::actListViewDeleteSelected, "Delete Selected", "Shift+Del", "ListView", "edit-delete",
         files(&FT::actListViewDeleteSelectedExecute)},
        {ActionId::actFileTrash, "Move to Trash", "Del", "ListView", "user-trash", files(&FT::actFileTrashExecute)},
        {ActionId::actListViewSelectedToList, "Make List of Selected Files", "F6", "ListView", "document-new",
         sel(&Sel::actListViewSelectedToListExecute)},
        {ActionId::actListViewSelectDuplicates, "Select Duplicate Images", "", "ListView", "edit-find",
         sel(&Sel::actListViewSelectDuplicatesExecute)},
        {ActionId::actGalleryCopyTo, "Copy To...", "", "Gallery", "edit-copy", files(&FT::actGalleryCopyToExecute)},
        {ActionId::actGalleryMoveTo, "Move To..", "", "Gallery", "edit-cut", files(&FT::actGalleryMoveToExecute)},
        {ActionId::actGalleryDeleteCurrent, "Delete File", "", "Gallery", "edit-delete",
         files(&FT::actGalleryDeleteCurrentExecute)},
        {ActionId::actGalleryStretch, "Stretch Image to View", "Ctrl+Alt+R", "Gallery", "view-fullscreen",
         [this] { gallery_->actGalleryStretchExecute(); }, true, true},
        {ActionId::actThumbsCopyTo, "Copy To...", "", "Thumbs", "edit-copy", files(&FT::actGalleryCopyToExecute)},
        {ActionId::actThumbsMoveTo, "Move To..", "", "Thumbs", "edit-cut", files(&FT::actGalleryMoveToExecute)},
        {ActionId::actThumbsDelete, "Delete File", "", "Thumbs", "edit-delete", files(&FT::actGalleryDeleteCurrentExecute)},
        {ActionId::actThumbsRefresh, "Refresh", "Ctrl+F5", "Thumbs", "view-refresh", [this] { thumbs_->actThumbsRefreshExecute(); }},
        {ActionId::actThumbsSelectDuplicates, "Select Duplicate Images", "", "Thumbs", "edit-find",
         sel(&Sel::actListViewSelectDuplicatesExecute)},
        {ActionId::actOptionsUseRelative, "Use Relative Filenames in Collections", "", "Options", "",
         coll(&C::actOptionsUseRelativeExecute), true},
        {ActionId::actEditSelectAll, "Select All", "Ctrl+A", "Edit", "edit-select-all", sel(&Sel::actEditSelectAllExecute)},
        {ActionId::actEditSelectNone, "Select None", "Ctrl+Shift+A", "Edit", "edit-clear", sel(&Sel::actEditSelectNoneExecute)},
        {ActionId::actEditSelectInvert, "Invert Selection", "Ctrl+Alt+A", "Edit", "object-flip-horizontal",
         sel(&Sel::actEditSelectInvertExecute)},
        {ActionId::actEditSelectBy, "Select By (Width/Height)", "Ctrl+F3", "Edit", "zoom-fit-best",
         sel(&Sel::actEditSelectByExecute)},
        {ActionId::actToolsRenamer, "Batch File Renamer", "F7", "Tools", "accessories-text-editor",
         renamer(&RenamerCommands::actToolsRenamerExecute)},
        {ActionId::actTagManager, "Tag Manager", "", "Tags", "", none, false, false, false},
        {ActionId::actToolsUndoRename, "Undo Last Rename", "", "Tools", "edit-undo",
         renamer(&RenamerCommands::actToolsUndoRenameExecute)},
        {ActionId::actToolsSelectSimilar, "Select Similar", "", "Tools", "edit-find-replace",
         [this] { similar_->actToolsSelectSimilarExecute(); }},
    };
}

void TfrmMain::buildActions()
{
    actionDefs_ = makeActionTable();
    for (const ActionDef& def : actionDefs_) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(actionName(def.id)));
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setProperty("category", QString::fromLatin1(def.category));
        if (*def.icon)
            a->setIcon(ThemeIcon(def.icon));
        a->setCheckable(def.checkable);
        a->setChecked(def.checked);
        a->setVisible(def.visible);
        a->setEnabled(bool(def.handler));
        if (def.handler && def.checkable) {
            // These handlers keep the check mark themselves (they flip it from their own
            // state), so the toggle QAction made on its own is undone first.
            connect(a, &QAction::triggered, this, [a, h = def.handler](bool checked) {
                const QSignalBlocker quiet(a);
                a->setChecked(!checked);
                h();
            });
        } else if (def.handler) {
            connect(a, &QAction::triggered, this, [h = def.handler] { h(); });
        }
        addAction(a);  // shortcuts work wherever the window has focus
        Q_ASSERT(!actions_.at(size_t(def.id)));
        actions_.at(size_t(def.id)) = a;
    }
}

void TfrmMain::updateSelectAllShortcut(QWidget* focused)
{
    // Ctrl+A selects all rows, except while the categories list has focus, where it adds a category.
    QWidget* categories = coll_ ? coll_->categoriesPanel() : nullptr;
    const bool inCategories = categories && focused && (focused == categories || categories->isAncestorOf(focused));
    const QKeySequence ctrlA(QStringLiteral("Ctrl+A"));
    action(ActionId::actEditSelectAll)->setShortcut(inCategories ? QKeySequence() : ctrlA);
    action(ActionId::actCollectionAddCat)->setShortcut(inCategories ? ctrlA : QKeySequence());
}

void TfrmMain::buildMenus()
{
    popOptions_ = new QMenu(this);
    popOptions_->setObjectName("popOptions");
    popOptions_->addAction(action(ActionId::actOptionsUseRelative));

    popMRU_ = new QMenu(this);
    popMRU_->setObjectName("popMRU");
    connect(popMRU_, &QMenu::aboutToShow, this, &TfrmMain::popMRUPopup);

    popListView_ = new QMenu(this);
    popListView_->setObjectName("popListView");
    QMenu* selection = popListView_->addMenu("Selection");
    selection->addAction(action(ActionId::actEditSelectAll));
    selection->addAction(action(ActionId::actEditSelectNone));
    for (const ActionId id : {ActionId::actEditSelectInvert, ActionId::actEditSelectBy, ActionId::actListViewSelectedToList}) {
        selection->addSeparator();
        selection->addAction(action(id));
    }
    popListView_->addSeparator();
    popListView_->addAction(action(ActionId::actClipboardCopyFilename));
    popListView_->addAction(action(ActionId::actClipboardCopyImage));
    popListView_->addSeparator();
    popListView_->addAction(action(ActionId::actListViewCopyTo));
    popListView_->addAction(action(ActionId::actListViewMoveTo));
    popListView_->addSeparator();
    popListView_->addAction(action(ActionId::actFileTrash));
    popListView_->addAction(action(ActionId::actListViewDeleteSelected));
    popListView_->addSeparator();
    popListView_->addAction(action(ActionId::actListViewSelectDuplicates));
    popListView_->addSeparator();
    popListView_->addAction(action(ActionId::actToolsLoadListFile));
    popListView_->addAction(action(ActionId::actToolsSaveListToFile));

    // The wallpaper entries carry their placement as a tag and share one click handler.
    popWallpaper_ = new QMenu(this);
    popWallpaper_->setObjectName("popWallpaper");
    for (const auto& [caption, tag] : ClipboardCommands::wallpaperEntries())
        popWallpaper_->addAction(caption)->setData(tag);
    connect(popWallpaper_, &QMenu::triggered, this,
            [this](QAction* entry) { clipboard_->popWallpaperClick(entry->data().toInt()); });
    popClipboard_ = new QMenu(this);
    popClipboard_->setObjectName("popCllipboard");
    popClipboard_->addAction(action(ActionId::actClipboardCopyFilename));
    popClipboard_->addSeparator();
    popClipboard_->addAction(action(ActionId::actClipboardCopyImage));
    popSorvane_ = new QMenu(this);
    popSorvane_->setObjectName("popSorvane");
    popSorvane_->addAction(action(ActionId::actToolsLoadSetFile));
    popSorvane_->addAction(action(ActionId::actToolsLoadsvBrowseAdd));
    popExtraAdd_ = new QMenu(this);
    popExtraAdd_->addAction(action(ActionId::actCollectionAddCatAll));
    popExtraDelete_ = new QMenu(this);
    popExtraDelete_->addAction(action(ActionId::actCollectionDelCatAll));
}

void TfrmMain::buildRibbon()
{
    tbMain_ = new Ribbon;
    tbMain_->setObjectName("tbMain");
    auto menuOnly = [](QToolButton* b) {
        b->setPopupMode(QToolButton::InstantPopup);
        return b;
    };

    const int general = tbMain_->addTab("General");
    RibbonPane* pane = tbMain_->addPane(general, "General");
    pane->addLargeButton(action(ActionId::actAppExit));
    pane->addLargeButton(action(ActionId::actAppSettings), popOptions_, true);

    pane = tbMain_->addPane(general, "File");
    pane->addLargeButton(action(ActionId::actFileNew));
    pane->addLargeButton(action(ActionId::actFileOpen), popMRU_);
    pane->addSmallButton(action(ActionId::actFileSave));
    pane->addSmallButton(action(ActionId::actFileSaveAs));
    pane->addSmallButton(action(ActionId::actFileProperties));

    pane = tbMain_->addPane(general, "Collection Actions");
    pane->addLargeButton(action(ActionId::actCollectionAdd));
    pane->addLargeButton(action(ActionId::actCollectionDelete));

    pane = tbMain_->addPane(general, "View Styles");
    struct ViewButton { const char* name; const char* caption; const char* icon; };
    const ViewButton views[] = {{"btnViewStyle_ListView", "ListView", "x-office-spreadsheet"},
                                {"btnViewStyle_Gallery", "Gallery View", "image-x-generic"},
                                {"btnViewStyle_Thumbs", "Thumbnails", "x-office-presentation"},
                                {"btnViewStyle_Other", "Coming Soon", "emblem-photos"}};
    for (int tagNo = 0; tagNo < 4; ++tagNo) {
        QMenu* menu = tagNo == 2 ? thumbs_->popThumbSize() : nullptr;
        QToolButton* b = pane->addLargeButton(views[tagNo].caption, ThemeIcon(views[tagNo].icon), menu);
        b->setObjectName(views[tagNo].name);
        b->setProperty("tag", tagNo);
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, tagNo] { btnViewStyle_FileListClick(tagNo); });
        viewButtons_[tagNo] = b;
    }
    viewButtons_[3]->hide();

    pane = tbMain_->addPane(general, "Tools");
    menuOnly(pane->addLargeButton("Wallpaper", ThemeIcon("preferences-desktop-wallpaper"), popWallpaper_))
        ->setObjectName("btnWallpaper");
    menuOnly(pane->addLargeButton("Clipboard", ThemeIcon("edit-paste"), popClipboard_))->setObjectName("btnClipboard");

    pane = tbMain_->addPane(general, "Help");
    pane->addLargeButton(action(ActionId::actHelpContents));
    pane->addLargeButton(action(ActionId::actHelpAbout));

    const int collection = tbMain_->addTab("Collection");
    pane = tbMain_->addPane(collection, "More");
    pane->addLargeButton(action(ActionId::actCollectionPropertiesCat));
    pane->addLargeButton(action(ActionId::actCatView));
    pane = tbMain_->addPane(collection, "Supported File Forrmats");
    menuOnly(pane->addLargeButton("Sorvane Related", ThemeIcon("package-x-generic"), popSorvane_))
        ->setObjectName("btnSorvaneRelated");
    pane->addLargeButton(action(ActionId::actCollectionSetToCat));
    pane->addLargeButton(action(ActionId::actCollectionCatToSets));
    pane = tbMain_->addPane(collection, "Extra Actions");
    menuOnly(pane->addLargeButton("Extra Add Actions", ThemeIcon("list-add"), popExtraAdd_));
    menuOnly(pane->addLargeButton("Extra Delete Actions", ThemeIcon("list-remove"), popExtraDelete_));
    // The Scan button of this pane is hidden for good; Ctrl+F6 still runs actCollectionScan.
    pane->addLargeButton(action(ActionId::actCollectionVerify));
    pane->addLargeButton(action(ActionId::actCollectionRelinkFolder));

    const int tools = tbMain_->addTab("Tools");
    pane = tbMain_->addPane(tools, "Various");
    pane->addLargeButton(action(ActionId::actToolsLoadListFile));
    pane->addLargeButton(action(ActionId::actToolsSaveListToFile));
    pane = tbMain_->addPane(tools, "Tools");
    pane->addLargeButton(action(ActionId::actToolsRenamer));
    pane->addLargeButton(action(ActionId::actToolsUndoRename));
    pane = tbMain_->addPane(tools, "Find");
    pane->addLargeButton(action(ActionId::actListViewSelectDuplicates));
    pane->addLargeButton(action(ActionId::actToolsSelectSimilar));
}

} // namespace kalmora
