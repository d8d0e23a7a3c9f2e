#pragma once
// Ids of the window's actions, browser tabs and view pages. Pages and commands ask
// MainContext for an action by its id. Each enumerator is spelled as its action's object
// name (actionName), so an action found by name in a test or a menu is found by id too.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kalmora {

#define KALMORA_ACTION_IDS(X)                                                                                  \
    X(actAppExit) X(actAppSettings) X(actFileNew) X(actFileOpen) X(actFileSave) X(actFileSaveAs)               \
    X(actFileProperties) X(actCollectionAdd) X(actCollectionDelete) X(actCollectionAddCat)                     \
    X(actCollectionEditCat) X(actCollectionDeleteCat) X(actCollectionPropertiesCat) X(actCollectionAddCatAll)  \
    X(actCollectionDelCatAll) X(actCatView) X(actCatSort) X(actCollectionScan) X(actHelpContents)              \
    X(actCollectionVerify) X(actCollectionRelinkFolder)                                                        \
    X(actHelpAbout) X(actFavAdd) X(actFavDelete) X(actFavAddDir) X(actFavCollate) X(actToolsLoadSetFile)       \
    X(actToolsLoadsvBrowseAdd) X(actCollectionSetToCat) X(actCollectionCatToSets) X(actClipboardCopyFilename)  \
    X(actClipboardCopyImage) X(actToolsLoadListFile) X(actToolsSaveListToFile) X(actTagFile) X(actTagAdd)      \
    X(actTagDelete) X(actTagTidy) X(actListViewCopyTo) X(actListViewMoveTo) X(actListViewDeleteSelected)       \
    X(actListViewSelectedToList) X(actListViewSelectDuplicates) X(actGalleryCopyTo) X(actGalleryMoveTo)        \
    X(actGalleryDeleteCurrent) X(actGalleryStretch) X(actThumbsCopyTo) X(actThumbsMoveTo) X(actThumbsDelete)   \
    X(actThumbsRefresh) X(actThumbsSelectDuplicates) X(actOptionsUseRelative) X(actEditSelectAll)              \
    X(actEditSelectNone) X(actEditSelectInvert) X(actEditSelectBy) X(actToolsRenamer) X(actTagManager)              \
    X(actToolsUndoRename) X(actToolsSelectSimilar) X(actFileTrash)                                           \
    X(btnViewStyle_ListView) X(btnViewStyle_Gallery) X(btnViewStyle_Thumbs) X(btnViewStyle_Other)              \
    X(mnuGalleryZoomQuarter) X(mnuGalleryZoomHalf) X(mnuGalleryZoomReal) X(mnuGalleryZoomDouble)               \
    X(mnuGalleryZoomTriple) X(mnuThumbSize32) X(mnuThumbSize48) X(mnuThumbSize64) X(mnuThumbSize96)            \
    X(mnuThumbSize128) X(mnuThumbSize150) X(mnuThumbSize256) X(mnuThumbSize384) X(mnuThumbSize512)             \
    X(mnuWallpaperFit) X(mnuWallpaperFill) X(mnuWallpaperCentered) X(mnuWallpaperTiled) X(mnuWallpaperStretch)

enum class ActionId {
#define KALMORA_ENUMERATOR(name) name,
    KALMORA_ACTION_IDS(KALMORA_ENUMERATOR)
#undef KALMORA_ENUMERATOR
};

inline constexpr int kActionCount = 0
#define KALMORA_COUNT(name) +1
    KALMORA_ACTION_IDS(KALMORA_COUNT)
#undef KALMORA_COUNT
    ;

inline const char* actionName(ActionId id)
{
    static constexpr const char* names[] = {
#define KALMORA_NAME(name) #name,
        KALMORA_ACTION_IDS(KALMORA_NAME)
#undef KALMORA_NAME
    };
    return names[static_cast<int>(id)];
}

// For the few places where a name arrives as text: an unknown name is a programming
// error and throws instead of being ignored.
inline ActionId actionIdByName(std::string_view name)
{
    for (int i = 0; i < kActionCount; ++i)
        if (name == actionName(static_cast<ActionId>(i)))
            return static_cast<ActionId>(i);
    throw std::invalid_argument("no action named " + std::string(name));
}

// The tabs of the browser panel, in their order.
enum class BrowserTab { tsBrowser, tsFavorites, tsSearch, tsCategories, tsDirList, tsTag };

// Pages of the view notebook nbViewStyle.
enum class ViewPage { List = 0, Gallery = 1, Thumbs = 2 };

} // namespace kalmora
