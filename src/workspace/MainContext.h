#pragma once
// The narrow door into the main window: what the subsystem commands may see and do.
// TfrmMain implements it; tests may implement it with a small fake.

#include "workspace/ActionIds.h"
#include "workspace/FileChanges.h"
#include "workspace/FileList.h"
#include "workspace/ListOrigin.h"
#include "workspace/WindowState.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace kalmora {

class Dialogs;
class JobRunner;

class MainContext {
public:
    virtual ~MainContext() = default;

    // The working list and its selection (rows of lvListView).
    virtual FileList& fileList() = 0;
    virtual std::vector<int> selectedRows() const = 0;   // ascending
    virtual int selectedRow() const = 0;                  // first selected, -1 none
    virtual bool isRowSelected(int row) const = 0;
    virtual void selectRow(int row, bool exclusive) = 0;  // exclusive: deselect the others first
    virtual void setRowSelected(int row, bool selected) = 0;
    virtual void ClearSelection() = 0;
    virtual void InvertSelection() = 0;

    virtual WindowState& state() = 0;

    // What a command wants of the window; the window keeps its state fields behind these.
    // The list no longer shows the browser's folder: a click on that folder lists it afresh.
    virtual void forgetBrowsedFolder() = 0;
    // The rows changed under the thumbnail pages: they are rebuilt before next shown,
    // from the first picture when fromFirst.
    virtual void invalidateThumbnails(bool fromFirst = false) = 0;
    // The thumbnail pages start over at the first picture, under this header, and the
    // next thumbnail click reads its picture's size afresh.
    virtual void startThumbnailsOver(const QString& header) = 0;
    // The gallery's picture is row index: shown now, or kept for when the gallery shows next.
    virtual void showPicture(int index) = 0;
    virtual void aimGallery(int index) = 0;

    // Status line and progress bar.
    virtual void setStatus(const QString& text) = 0;
    virtual QString statusText() const = 0;
    virtual void progressStart(int maximum) = 0;   // show pbar with range 0..maximum
    virtual void progressStep(int value) = 0;
    virtual void progressDone() = 0;               // value 0 and hide
    // Where work that takes time runs; one per window.
    virtual JobRunner& jobs() = 0;

    virtual Dialogs& dialogs() = 0;
    virtual QWidget* window() = 0;

    // A new working list replaces FileList as a whole, and the views, the selection and the
    // browser's last folder follow it as its origin says (workspace/ListOrigin.h).
    // From paths: the files that exist become rows, with their tags, as a job; then runs on
    // the window's thread once the rows are in (not when the build was refused or stopped).
    virtual void replaceList(std::vector<std::string> paths, ListOrigin origin,
                             std::function<void()> then = {}) = 0;
    // From rows a command made itself (on a worker of its own).
    virtual void replaceList(std::vector<FileRow> rows, ListOrigin origin) = 0;

    // Shared operations of the main window.
    // Lists the folder's pictures into the list, as a job that a later listing supersedes.
    virtual void ListFolder(const std::string& folder) = 0;
    virtual void DisplayPicture(int index) = 0;
    virtual void BuildThumbnailPage() = 0;
    virtual void SyncViewStyleButtons() = 0;
    virtual void tvBrowserClick() = 0;
    // Path of the folder selected in the browser tree; empty when none.
    virtual std::string browserFolder() const = 0;
    virtual void NavigateToPath(const std::string& folder) = 0;
    virtual void SaveSettings() = 0;
    virtual void AddToMRU(const std::string& path) = 0;
    // Files this program moved, renamed or deleted, after the fact: their thumbnails in
    // the shared cache follow them while the cache is in use.
    virtual void filesChanged(FileChanges changes) = 0;

    // View pages of nbViewStyle; nbMain 0 welcome, 1 main.
    virtual ViewPage viewPage() const = 0;
    virtual void showViewPage(ViewPage page) = 0;
    virtual void showMainPage(int page) = 0;
    virtual void showBrowserTab(BrowserTab tab) = 0;
    virtual void setBrowserEnabled(bool enabled) = 0;
    // The four view-style buttons of the ribbon (disabled while a thumbnail page builds).
    virtual void setViewStyleButtonsEnabled(bool enabled) = 0;
    virtual void setWindowCaption(const QString& caption) = 0;

    // The action of the action table with this id; every id has one.
    virtual QAction* action(ActionId id) = 0;
};

} // namespace kalmora
