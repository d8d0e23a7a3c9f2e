#include "tools/ui/FileOpsRunGuard.h"

#include "workspace/MainContext.h"

#include <QAction>
#include <QWidget>

namespace kalmora {

namespace {
const char* const kRunningProperty = "kalmoraFileToolRunning";
}

const std::vector<ActionId>& FileOpsRunGuard::heldActions()
{
    using enum ActionId;
    static const std::vector<ActionId> ids = {
        // This subsystem's commands: each changes the list, its selection or starts a run.
        actListViewCopyTo, actListViewMoveTo, actListViewDeleteSelected, actListViewSelectedToList,
        actListViewSelectDuplicates, actGalleryCopyTo, actGalleryMoveTo, actGalleryDeleteCurrent, actThumbsCopyTo,
        actThumbsMoveTo, actThumbsDelete, actThumbsSelectDuplicates, actEditSelectAll, actEditSelectNone,
        actEditSelectInvert, actEditSelectBy, actToolsRenamer,
        // Other producers of a new working list.
        actCatView, actFavCollate, actToolsLoadSetFile, actToolsLoadsvBrowseAdd, actToolsLoadListFile};
    return ids;
}

bool FileOpsRunGuard::running(MainContext& main)
{
    QWidget* window = main.window();
    return window && window->property(kRunningProperty).toBool();
}

void FileOpsRunGuard::setControlEnabled(MainContext& main, const char* name, bool enabled)
{
    if (QWidget* window = main.window())
        if (auto* control = window->findChild<QWidget*>(QString::fromLatin1(name)))
            control->setEnabled(enabled);
}

FileOpsRunGuard::FileOpsRunGuard(MainContext& main) : main_(main)
{
    for (const ActionId id : heldActions())
        if (QAction* action = main_.action(id)) {
            actions_.append({action, action->isEnabled()});
            action->setEnabled(false);
        }
    if (QWidget* window = main_.window()) {
        window->setProperty(kRunningProperty, true);
        acceptedDrops_ = window->acceptDrops();
        window->setAcceptDrops(false);
        for (const char* name : {"lvListView", "tbListView"})
            if (auto* control = window->findChild<QWidget*>(QString::fromLatin1(name))) {
                widgets_.append({control, control->isEnabled()});
                control->setEnabled(false);
            }
    }
    main_.setBrowserEnabled(false);
}

FileOpsRunGuard::~FileOpsRunGuard()
{
    main_.setBrowserEnabled(true);
    for (const auto& [widget, enabled] : widgets_)
        if (widget)
            widget->setEnabled(enabled);
    for (const auto& [action, enabled] : actions_)
        if (action)
            action->setEnabled(enabled);
    if (QWidget* window = main_.window()) {
        window->setAcceptDrops(acceptedDrops_);
        window->setProperty(kRunningProperty, false);
    }
}

} // namespace kalmora
