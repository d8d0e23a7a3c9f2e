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

namespace {

// A table handler reaches its command object through the window's member when triggered,
// so the table can be made before the objects exist.
template <class Holder, class Target>
std::function<void()> slotOf(Holder& holder, void (Target::*slot)())
{
    // The lambda holds a reference to the member itself, not a copy of the pointer in it. A copy
    // would keep the null that gallery_ and thumbs_ start with. Since *holder works on both, raw
    // pointers and unique_ptr members share this template. The member must be filled by the time
    // the action is triggered, because the call dereferences it unchecked.
    return [&holder, slot] { ((*holder).*slot)(); };
}

// Entries that share one handler (zoom, size, wallpaper) tell it apart by their action's tag.
template <class Holder, class Target>
std::function<void()> slotOf(Holder& holder, void (Target::*slot)(int), QAction* const& entry)
{
    // entry refers to a slot of actions_ that is still null when the table is made and is filled
    // later by buildActions. The tag is read at each trigger, so it can be set or changed after
    // the action exists. An action without data passes 0.
    return [&holder, slot, &entry] { ((*holder).*slot)(entry->data().toInt()); };
}

} // namespace

// Returns the rows by value and creates no QAction; buildActions does that from the result. The
// handlers hold this or references to members, so the table must not be used after the window is
// gone. A new command needs one row here, with an id that no other row uses.
std::vector<ActionDef> TfrmMain::makeActionTable()
{
    // Shortens the rows that run a CollectionCommands method: coll(&C::actFileNewExecute) is
    // slotOf(coll_, &C::actFileNewExecute).
    auto coll = [this](void (CollectionCommands::*slot)()) { return slotOf(coll_, slot); };
    using C = CollectionCommands;
    using FT = FileToolCommands;
    using Sel = SelectionCommands;
    using K = ClipboardCommands;
    using S = SorvaneCommands;
    using T = TagCommands;
    using F = FavoritesCommands;
    using enum ActionId;
    // The written return type matters. Without it the lambda would return a copy of the pointer,
    // and slotOf would keep a reference to a temporary that is gone before the first click. With
    // it, the reference leads to the array slot inside the window. at() throws for an id outside
    // the array.
    auto entry = [this](ActionId id) -> QAction* const& { return actions_.at(size_t(id)); };
    // These helpers capture locals by reference and are used only while the table is being built.
    // The functions they return refer to members of the window, so they stay valid after this
    // method returns.
    auto size = [&](ActionId id) { return slotOf(thumbs_, &ThumbnailPage::mnuThumbSizeClick, entry(id)); };
    // The zoom key acts only while the gallery is the shown page.
    auto zoom = [&](ActionId id) {
        // The inner handler is built once here and stored in click, while the page test runs at
        // every trigger. On another page nothing is called, and since buildActions has already put
        // the check mark back, a zoom key pressed there leaves the mark as it was.
        return std::function<void()>([this, click = slotOf(gallery_, &GalleryPage::mnuGalleryZoomClick, entry(id))] {
            if (viewPage() == ViewPage::Gallery)
                click();
        });
    };
    const std::function<void()> none;  // nothing behind it yet: the action stays disabled

    // Rows that stop after the handler take the defaults of ActionDef: not checkable, not checked,
    // visible. The trailing flags come in that order, so "true, true" on actGalleryStretch means
    // checkable and checked at the start, and "true, false, false" on btnViewStyle_Other means
    // checkable, unchecked and hidden. Two rows may share a handler, as actThumbsCopyTo and
    // actGalleryCopyTo do, yet each gets an action with its own enabled state.
    std::vector<ActionDef> table = {
        // name, caption, key, category, icon, handler
        {actAppExit, "Exit", "Alt+F4", "App", "system-log-out", [this] { close(); }},
        {actAppSettings, "Settings", "F10", "App", "preferences-system",
         [this] { popOptions_->popup(QCursor::pos()); }},
        {actFileNew, "New", "Ctrl+N", "File", "document-new", coll(&C::actFileNewExecute)},
        {actFileOpen, "Open", "Ctrl+O", "File", "document-open", coll(&C::actFileOpenExecute)},
        {actFileSave, "Save", "Ctrl+S", "File", "document-save", coll(&C::actFileSaveExecute)},
        {actFileSaveAs, "Save As...", "F12", "File", "document-save-as", coll(&C::actFileSaveAsExecute)},
        {actFileProperties, "Properties", "F11", "File", "document-properties", coll(&C::actFilePropertiesExecute)},
        {actCollectionAdd, "Add To Selected", "Ctrl+Ins", "Collection", "list-add", coll(&C::actCollectionAddExecute)},
        {actCollectionDelete, "Delete From Selected", "Ctrl+Del", "Collection", "list-remove",
         coll(&C::actCollectionDeleteExecute)},
        // Ctrl+A is shared with Select All: see updateSelectAllShortcut.
        {actCollectionAddCat, "Add Category", "", "Collection", "folder-new", coll(&C::actCollectionAddCatExecute)},
        {actCollectionEditCat, "Edit Category", "Ctrl+E", "Collection", "accessories-text-editor",
         coll(&C::actCollectionEditCatExecute)},
        {actCollectionDeleteCat, "Delete Category", "Ctrl+D", "Collection", "edit-delete",
         coll(&C::actCollectionDeleteCatExecute)},
        {actCollectionPropertiesCat, "Propeties", "Ctrl+F11", "Collection", "document-properties",
         coll(&C::actCollectionPropertiesCatExecute)},
        {actCollectionAddCatAll, "Add Entire List to Selected", "Ctrl+Shift+Ins", "Collection", "list-add",
         coll(&C::actCollectionAddCatAllExecute)},
        {actCollectionDelCatAll, "Delete Entire List in Seleted", "Ctrl+Shift+Del", "Collection", "list-remove",
         coll(&C::actCollectionDelCatAllExecute)},
        {actCatView, "View Selected Category", "Ctrl+F12", "Collection", "x-office-address-book",
         coll(&C::actCatViewExecute)},
        {actCatSort, "Sort Categories", "", "Collection", "view-sort-ascending", coll(&C::actCatSortExecute)},
        {actCollectionScan, "Scan", "Ctrl+F6", "Collection", "system-search", coll(&C::actCollectionScanExecute)},
        {actCollectionVerify, "Verify Collection", "", "Collection", "emblem-ok-symbolic",
         coll(&C::actCollectionVerifyExecute)},
        {actCollectionRelinkFolder, "Relink Folder...", "", "Collection", "folder-remote",
         coll(&C::actCollectionRelinkFolderExecute)},
        {actHelpContents, "Contents", "F1", "Help", "help-browser", [this] { actHelpContentsExecute(); }},
        {actHelpAbout, "About", "Ctrl+F1", "Help", "dialog-information",
         [this] { TfrmDLGAbout::actHelpAboutExecute(dialogs(), this); }},
        {actFavAdd, "Add", "Ctrl+F", "Favorites", "emblem-favorite", slotOf(favs_, &F::actFavAddExecute)},
        {actFavDelete, "Favorite Delete", "Ctrl+Alt+D", "Favorites", "edit-delete", slotOf(favs_, &F::actFavDeleteExecute)},
        {actFavAddDir, "Add Directory", "Ctrl+Alt+F", "Favorites", "folder-new", slotOf(favs_, &F::actFavAddDirExecute)},
        {actFavCollate, "Collate Favorites", "", "Favorites", "folder-saved-search", slotOf(favs_, &F::actFavCollateExecute)},
        {actToolsLoadSetFile, "Open Sorvane Set", "", "Tools", "document-open",
         slotOf(sorvane_, &S::actToolsLoadSetFileExecute)},
        {actToolsLoadsvBrowseAdd, "Open svBrowseAdd File", "", "Tools", "document-open",
         slotOf(sorvane_, &S::actToolsLoadsvBrowseAddExecute)},
        {actCollectionSetToCat, "Sorvane Set to Category", "", "Collection", "go-jump",
         slotOf(sorvane_, &S::actCollectionSetToCatExecute)},
        {actCollectionCatToSets, "Export to Sorvane Sets and Library", "", "Collection", "document-save-as",
         slotOf(sorvane_, &S::actCollectionCatToSetsExecute)},
        {actClipboardCopyFilename, "Copy Filename to Clipboard", "Ctrl+Shift+C", "Clipboard", "edit-copy",
         slotOf(clipboard_, &K::actClipboardCopyFilenameExecute)},
        {actClipboardCopyImage, "Copy Image to Clipboard", "Ctrl+C", "Clipboard", "edit-paste",
         slotOf(clipboard_, &K::actClipboardCopyImageExecute)},
        {actToolsLoadListFile, "Load Text File into File List", "Ctrl+Shift+O", "Tools", "text-x-generic",
         slotOf(listSources_, &ListSourceCommands::actToolsLoadListFileExecute)},
        {actToolsSaveListToFile, "Save File List to File", "Ctrl+Alt+S", "Tools", "document-save",
         slotOf(listSources_, &ListSourceCommands::actToolsSaveListToFileExecute)},
        {actTagFile, "Tag File", "", "Tags", "bookmark-new", slotOf(tags_, &T::actTagFileExecute)},
        {actTagAdd, "Add Tag", "", "Tags", "list-add", slotOf(tags_, &T::actTagAddExecute)},
        {actTagDelete, "Delete Tag and Contents", "", "Tags", "edit-delete", slotOf(tags_, &T::actTagDeleteExecute)},
        {actTagTidy, "Tidy Tag File", "", "Tags", "edit-clear", slotOf(tags_, &T::actTagTidyExecute)},
        {actListViewCopyTo, "Copy Selected To...", "", "ListView", "edit-copy", slotOf(fileTools_, &FT::actListViewCopyToExecute)},
        {actListViewMoveTo, "Move Selected To...", "", "ListView", "edit-cut", slotOf(fileTools_, &FT::actListViewMoveToExecute)},
        // Delete puts files in the trash, as file managers do; Shift+Delete deletes them for good.
        {actListViewDeleteSelected, "Delete Selected", "Shift+Del", "ListView", "edit-delete",
         slotOf(fileTools_, &FT::actListViewDeleteSelectedExecute)},
        {actFileTrash, "Move to Trash", "Del", "ListView", "user-trash", slotOf(fileTools_, &FT::actFileTrashExecute)},
        {actListViewSelectedToList, "Make List of Selected Files", "F6", "ListView", "document-new",
         slotOf(selection_, &Sel::actListViewSelectedToListExecute)},
        {actListViewSelectDuplicates, "Select Duplicate Images", "", "ListView", "edit-find",
         slotOf(selection_, &Sel::actListViewSelectDuplicatesExecute)},
        {actGalleryCopyTo, "Copy To...", "", "Gallery", "edit-copy", slotOf(fileTools_, &FT::actGalleryCopyToExecute)},
        {actGalleryMoveTo, "Move To..", "", "Gallery", "edit-cut", slotOf(fileTools_, &FT::actGalleryMoveToExecute)},
        {actGalleryDeleteCurrent, "Delete File", "", "Gallery", "edit-delete",
         slotOf(fileTools_, &FT::actGalleryDeleteCurrentExecute)},
        {actGalleryStretch, "Stretch Image to View", "Ctrl+Alt+R", "Gallery", "view-fullscreen",
         slotOf(gallery_, &GalleryPage::actGalleryStretchExecute), true, true},
        {actThumbsCopyTo, "Copy To...", "", "Thumbs", "edit-copy", slotOf(fileTools_, &FT::actGalleryCopyToExecute)},
        {actThumbsMoveTo, "Move To..", "", "Thumbs", "edit-cut", slotOf(fileTools_, &FT::actGalleryMoveToExecute)},
        {actThumbsDelete, "Delete File", "", "Thumbs", "edit-delete", slotOf(fileTools_, &FT::actGalleryDeleteCurrentExecute)},
        {actThumbsRefresh, "Refresh", "Ctrl+F5", "Thumbs", "view-refresh", slotOf(thumbs_, &ThumbnailPage::actThumbsRefreshExecute)},
        {actThumbsSelectDuplicates, "Select Duplicate Images", "", "Thumbs", "edit-find",
         slotOf(selection_, &Sel::actListViewSelectDuplicatesExecute)},
        {actOptionsUseRelative, "Use Relative Filenames in Collections", "", "Options", "",
         coll(&C::actOptionsUseRelativeExecute), true},
        {actEditSelectAll, "Select All", "Ctrl+A", "Edit", "edit-select-all", slotOf(selection_, &Sel::actEditSelectAllExecute)},
        {actEditSelectNone, "Select None", "Ctrl+Shift+A", "Edit", "edit-clear", slotOf(selection_, &Sel::actEditSelectNoneExecute)},
        {actEditSelectInvert, "Invert Selection", "Ctrl+Alt+A", "Edit", "object-flip-horizontal",
         slotOf(selection_, &Sel::actEditSelectInvertExecute)},
        {actEditSelectBy, "Select By (Width/Height)", "Ctrl+F3", "Edit", "zoom-fit-best",
         slotOf(selection_, &Sel::actEditSelectByExecute)},
        {actToolsRenamer, "Batch File Renamer", "F7", "Tools", "accessories-text-editor",
         slotOf(renamer_, &RenamerCommands::actToolsRenamerExecute)},
        {actTagManager, "Tag Manager", "", "Tags", "", none, false, false, false},
        {actToolsUndoRename, "Undo Last Rename", "", "Tools", "edit-undo",
         slotOf(renamer_, &RenamerCommands::actToolsUndoRenameExecute)},
        {actToolsSelectSimilar, "Select Similar", "", "Tools", "edit-find-replace",
         slotOf(similar_, &SimilarCommands::actToolsSelectSimilarExecute)},
        // The view-style buttons of the ribbon carry the view page they show; "Coming Soon" has none.
        {btnViewStyle_ListView, "ListView", "", "View", "x-office-spreadsheet", [this] { btnViewStyle_FileListClick(0); }, true},
        {btnViewStyle_Gallery, "Gallery View", "", "View", "image-x-generic", [this] { btnViewStyle_FileListClick(1); }, true},
        {btnViewStyle_Thumbs, "Thumbnails", "", "View", "x-office-presentation", [this] { btnViewStyle_FileListClick(2); },
         true},
        {btnViewStyle_Other, "Coming Soon", "", "View", "emblem-photos", none, true, false, false},
        {mnuGalleryZoomQuarter, "Quarter Size", "", "Gallery", "", zoom(mnuGalleryZoomQuarter), true},
        {mnuGalleryZoomHalf, "Half Size", "", "Gallery", "", zoom(mnuGalleryZoomHalf), true},
        // The plus/equals key, whether or not Shift is held with it.
        {mnuGalleryZoomReal, "Real Size", "Ctrl+=; Ctrl++", "Gallery", "", zoom(mnuGalleryZoomReal), true},
        {mnuGalleryZoomDouble, "Double Size", "", "Gallery", "", zoom(mnuGalleryZoomDouble), true},
        {mnuGalleryZoomTriple, "Triple Size", "", "Gallery", "", zoom(mnuGalleryZoomTriple), true},
        {mnuThumbSize32, "32px", "", "Thumbs", "", size(mnuThumbSize32), true},
        {mnuThumbSize48, "48px", "", "Thumbs", "", size(mnuThumbSize48), true},
        {mnuThumbSize64, "64px", "", "Thumbs", "", size(mnuThumbSize64), true},
        {mnuThumbSize96, "96px", "", "Thumbs", "", size(mnuThumbSize96), true},
        {mnuThumbSize128, "128px", "", "Thumbs", "", size(mnuThumbSize128), true},
        {mnuThumbSize150, "150px", "", "Thumbs", "", size(mnuThumbSize150), true},
        {mnuThumbSize256, "256px", "", "Thumbs", "", size(mnuThumbSize256), true},
        {mnuThumbSize384, "384px", "", "Thumbs", "", size(mnuThumbSize384), true},
        {mnuThumbSize512, "512px", "", "Thumbs", "", size(mnuThumbSize512), true},
    };
    // The wallpaper rows come from the same list that buildMenus walks for the popup, so a new
    // entry there gets both its action and its menu item. The row keeps the caption as a bare
    // pointer, so that text must live as long as the table.
    for (const K::WallpaperEntry& wallpaper : K::wallpaperEntries())
        table.push_back({wallpaper.id, wallpaper.caption, "", "Wallpaper", "",
                         slotOf(clipboard_, &K::popWallpaperClick, entry(wallpaper.id))});
    return table;
}

// Turns the table into QActions and fills actions_. It has to run before buildMenus and
// buildRibbon, which fetch their actions by id, and it may run only once, since each slot of
// actions_ is expected to be empty.
void TfrmMain::buildActions()
{
    // The table is kept because actionTable() hands it out. The connections below copy each
    // handler, so they do not depend on this vector staying in place.
    actionDefs_ = makeActionTable();
    for (const ActionDef& def : actionDefs_) {
        // The window is the parent and deletes the action; actions_ holds plain pointers that own
        // nothing.
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(actionName(def.id)));
        // One text may hold several keys separated by "; ". "Ctrl+=; Ctrl++" gives Real Size two
        // shortcuts, Ctrl+= and Ctrl++, while an empty text leaves the action without one.
        a->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(def.shortcut)));
        // The key acts while this window is the active one, so Del or Ctrl+A pressed in a separate
        // dialog does not reach the file list.
        a->setShortcutContext(Qt::WindowShortcut);
        a->setProperty("category", QString::fromLatin1(def.category));
        // Some rows, such as the zoom and thumbnail sizes, have an empty icon name; their actions
        // keep no icon instead of asking the theme for a nameless one.
        if (*def.icon)
            a->setIcon(ThemeIcon(def.icon));
        // Checkable comes before checked, as only a checkable action can carry a mark. Setting the
        // mark does not emit triggered, so a row that starts checked does not run its handler
        // here.
        a->setCheckable(def.checkable);
        a->setChecked(def.checked);
        a->setVisible(def.visible);
        // An empty std::function converts to false. That covers the two rows built with none,
        // actTagManager and btnViewStyle_Other, which also get no connection below.
        a->setEnabled(bool(def.handler));
        if (def.handler && def.checkable) {
            // These handlers keep the check mark themselves (they flip it from their own
            // state), so the toggle QAction made on its own is undone first.
            connect(a, &QAction::triggered, this, [a, h = def.handler](bool checked) {
                // The blocker lives until the lambda ends, so the action's own toggled and changed
                // signals stay quiet both while the mark is put back and while the handler runs.
                const QSignalBlocker quiet(a);
                // checked is the state after QAction's own toggle, so its opposite is the state
                // before the click. Clicking an unchecked Half Size makes QAction check it and
                // send true; this line sets it to false again, and the handler then starts from
                // the mark the user saw.
                a->setChecked(!checked);
                h();
            });
        } else if (def.handler) {
            // The extra lambda drops the bool that triggered sends, as the handlers take no
            // argument.
            connect(a, &QAction::triggered, this, [h = def.handler] { h(); });
        }
        addAction(a);  // shortcuts work wherever the window has focus
        // An id may appear in one row only. A second row would take over the slot, and the first
        // action would live on in the window with its shortcut but out of reach by id. The assert
        // checks this in debug builds.
        Q_ASSERT(!actions_.at(size_t(def.id)));
        // From here on the tagged handlers that refer to this slot can find their action; before
        // it they would read through a null pointer.
        actions_.at(size_t(def.id)) = a;
    }
}

// Moves Ctrl+A between two actions according to the widget given. The result stands until the next
// call, so it has to be called again when focus moves. A null widget, or a window whose coll_ is
// not made yet, counts as outside the categories and gives the key to Select All, which matches
// the keys in the table.
void TfrmMain::updateSelectAllShortcut(QWidget* focused)
{
    using enum ActionId;
    // Ctrl+A selects all rows, except while the categories list has focus, where it adds a category.
    QWidget* categories = coll_ ? coll_->categoriesPanel() : nullptr;
    // Focus may sit on the panel itself or on a widget nested in it, such as an editor opened
    // inside the list. Both count as being in the categories.
    const bool inCategories = categories && focused && (focused == categories || categories->isAncestorOf(focused));
    const QKeySequence ctrlA(QStringLiteral("Ctrl+A"));
    // The two lines use opposite branches, so one action holds the key and the other has none. If
    // both held it in the same window, Qt would treat the key as ambiguous and trigger neither.
    action(actEditSelectAll)->setShortcut(inCategories ? QKeySequence() : ctrlA);
    action(actCollectionAddCat)->setShortcut(inCategories ? ctrlA : QKeySequence());
}

// Needs the actions from buildActions and must come before buildRibbon, which hangs these popups
// on its buttons. The menus show the same QAction objects as the ribbon, so disabling or checking
// an action once changes it in both places.
void TfrmMain::buildMenus()
{
    using enum ActionId;
    popOptions_ = new QMenu(this);
    popOptions_->setObjectName("popOptions");
    // The entry is a checkable action, so its mark shows the current setting without any code in
    // the menu.
    popOptions_->addAction(action(actOptionsUseRelative));

    popMRU_ = new QMenu(this);
    popMRU_->setObjectName("popMRU");
    // The menu gets no entries here. aboutToShow calls popMRUPopup each time it is opened, before
    // it appears, so changes that slot makes to the menu are seen at once.
    connect(popMRU_, &QMenu::aboutToShow, this, &TfrmMain::popMRUPopup);

    popListView_ = new QMenu(this);
    popListView_->setObjectName("popListView");
    QMenu* selection = popListView_->addMenu("Selection");
    selection->addAction(action(actEditSelectAll));
    selection->addAction(action(actEditSelectNone));
    // The separator goes in before each entry, so the submenu reads: Select All and Select None
    // together, then Invert Selection, Select By and Make List of Selected Files each in a group
    // of its own.
    for (const ActionId id : {actEditSelectInvert, actEditSelectBy, actListViewSelectedToList}) {
        selection->addSeparator();
        selection->addAction(action(id));
    }
    popListView_->addSeparator();
    popListView_->addAction(action(actClipboardCopyFilename));
    popListView_->addAction(action(actClipboardCopyImage));
    popListView_->addSeparator();
    popListView_->addAction(action(actListViewCopyTo));
    popListView_->addAction(action(actListViewMoveTo));
    popListView_->addSeparator();
    popListView_->addAction(action(actFileTrash));
    popListView_->addAction(action(actListViewDeleteSelected));
    popListView_->addSeparator();
    popListView_->addAction(action(actListViewSelectDuplicates));
    popListView_->addSeparator();
    popListView_->addAction(action(actToolsLoadListFile));
    popListView_->addAction(action(actToolsSaveListToFile));

    // The wallpaper entries carry their placement as a tag and share one click handler.
    popWallpaper_ = new QMenu(this);
    popWallpaper_->setObjectName("popWallpaper");
    for (const ClipboardCommands::WallpaperEntry& entry : ClipboardCommands::wallpaperEntries()) {
        // This is the number the handler from makeActionTable reads with data().toInt() and passes
        // to popWallpaperClick. Without it each wallpaper entry would pass 0, and the handler
        // could not tell them apart.
        action(entry.id)->setData(entry.tag);
        popWallpaper_->addAction(action(entry.id));
    }
    popClipboard_ = new QMenu(this);
    popClipboard_->setObjectName("popCllipboard");
    // These are the same two actions as in popListView_, so their shortcuts and enabled state are
    // shared and need no second setup.
    popClipboard_->addAction(action(actClipboardCopyFilename));
    popClipboard_->addSeparator();
    popClipboard_->addAction(action(actClipboardCopyImage));
    popSorvane_ = new QMenu(this);
    popSorvane_->setObjectName("popSorvane");
    popSorvane_->addAction(action(actToolsLoadSetFile));
    popSorvane_->addAction(action(actToolsLoadsvBrowseAdd));
    // The popups for the extra add and delete buttons hold one entry each, so acting on the entire
    // list takes opening the menu and then picking the entry, apart from the plain Add and Delete
    // buttons.
    popExtraAdd_ = new QMenu(this);
    popExtraAdd_->addAction(action(actCollectionAddCatAll));
    popExtraDelete_ = new QMenu(this);
    popExtraDelete_->addAction(action(actCollectionDelCatAll));
}

// Lays out three tabs from ready-made parts. The actions, the popups from buildMenus and the
// thumbnail page must exist by now: thumbs_ is dereferenced below for its size menu, and the
// popups are passed on as they are.
void TfrmMain::buildRibbon()
{
    using enum ActionId;
    // The ribbon is created without a parent, so it belongs to nobody until it is placed in the
    // window's widget tree.
    tbMain_ = new Ribbon;
    tbMain_->setObjectName("tbMain");
    // InstantPopup makes a press anywhere on the button open its menu. The buttons given to this
    // helper have a caption and an icon but no action of their own to run. The button is returned
    // so that a name can be set in the same statement.
    auto menuOnly = [](QToolButton* b) {
        b->setPopupMode(QToolButton::InstantPopup);
        return b;
    };

    // addTab returns the tab's number, which addPane takes to place its pane. The variable pane is
    // reused, so buttons go into the pane added last, and a moved line can land in a different
    // pane.
    const int general = tbMain_->addTab("General");
    RibbonPane* pane = tbMain_->addPane(general, "General");
    pane->addLargeButton(action(actAppExit));
    // The action's own handler opens the same popOptions_ at the cursor, so F10 reaches the menu
    // without this button.
    pane->addLargeButton(action(actAppSettings), popOptions_, true);

    pane = tbMain_->addPane(general, "File");
    pane->addLargeButton(action(actFileNew));
    // This button carries both an action and a menu: the action opens a collection through
    // actFileOpenExecute, and the menu is popMRU_, brought up to date by popMRUPopup as it opens.
    pane->addLargeButton(action(actFileOpen), popMRU_);
    pane->addSmallButton(action(actFileSave));
    pane->addSmallButton(action(actFileSaveAs));
    pane->addSmallButton(action(actFileProperties));

    pane = tbMain_->addPane(general, "Collection Actions");
    pane->addLargeButton(action(actCollectionAdd));
    pane->addLargeButton(action(actCollectionDelete));

    pane = tbMain_->addPane(general, "View Styles");
    // tagNo is the view page number as well as the index into viewButtons_, which has four places,
    // so another view style needs a larger array too.
    for (int tagNo = 0; tagNo < 4; ++tagNo) {
        // Number 2 is the Thumbnails button, whose handler calls btnViewStyle_FileListClick(2). It
        // alone gets a menu, the size menu owned by the thumbnail page; the others pass null.
        QMenu* menu = tagNo == 2 ? thumbs_->popThumbSize() : nullptr;
        QToolButton* b = pane->addLargeButton(action(viewStyleAction(tagNo)), menu);
        // The button takes the same object name as its action, so a lookup by name has to ask for
        // the type it wants, QToolButton or QAction.
        b->setObjectName(QString::fromLatin1(actionName(viewStyleAction(tagNo))));
        viewButtons_[tagNo] = b;
    }

    pane = tbMain_->addPane(general, "Tools");
    // With no action behind it, the button has no id to be fetched by; the object name is how it
    // can be found later.
    menuOnly(pane->addLargeButton("Wallpaper", ThemeIcon("preferences-desktop-wallpaper"), popWallpaper_))
        ->setObjectName("btnWallpaper");
    menuOnly(pane->addLargeButton("Clipboard", ThemeIcon("edit-paste"), popClipboard_))->setObjectName("btnClipboard");

    pane = tbMain_->addPane(general, "Help");
    pane->addLargeButton(action(actHelpContents));
    pane->addLargeButton(action(actHelpAbout));

    const int collection = tbMain_->addTab("Collection");
    pane = tbMain_->addPane(collection, "More");
    pane->addLargeButton(action(actCollectionPropertiesCat));
    pane->addLargeButton(action(actCatView));
    pane = tbMain_->addPane(collection, "Supported File Forrmats");
    menuOnly(pane->addLargeButton("Sorvane Related", ThemeIcon("package-x-generic"), popSorvane_))
        ->setObjectName("btnSorvaneRelated");
    pane->addLargeButton(action(actCollectionSetToCat));
    pane->addLargeButton(action(actCollectionCatToSets));
    pane = tbMain_->addPane(collection, "Extra Actions");
    // Unlike the menu buttons for Wallpaper, Clipboard and Sorvane, these two get no object name
    // and cannot be looked up by one.
    menuOnly(pane->addLargeButton("Extra Add Actions", ThemeIcon("list-add"), popExtraAdd_));
    menuOnly(pane->addLargeButton("Extra Delete Actions", ThemeIcon("list-remove"), popExtraDelete_));
    // The Scan button of this pane is hidden for good; Ctrl+F6 still runs actCollectionScan.
    pane->addLargeButton(action(actCollectionVerify));
    pane->addLargeButton(action(actCollectionRelinkFolder));

    const int tools = tbMain_->addTab("Tools");
    pane = tbMain_->addPane(tools, "Various");
    pane->addLargeButton(action(actToolsLoadListFile));
    pane->addLargeButton(action(actToolsSaveListToFile));
    pane = tbMain_->addPane(tools, "Tools");
    pane->addLargeButton(action(actToolsRenamer));
    pane->addLargeButton(action(actToolsUndoRename));
    pane = tbMain_->addPane(tools, "Find");
    // The same action as in the list view's popup. The thumbnail page has its own,
    // actThumbsSelectDuplicates, which runs the same method but is enabled and disabled
    // separately.
    pane->addLargeButton(action(actListViewSelectDuplicates));
    pane->addLargeButton(action(actToolsSelectSimilar));
}

} // namespace kalmora
