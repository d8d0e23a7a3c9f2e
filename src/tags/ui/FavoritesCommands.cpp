#include "tags/ui/FavoritesCommands.h"

#include "workspace/FileListBuild.h"
#include "pictures/FileTypes.h"
#include "workspace/MainContext.h"
#include "workspace/ToolTipText.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tags/Favorites.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QScopedValueRollback>

namespace kalmora {

namespace {

constexpr int kFavoriteImage = 5;
// Letting messages run after every file would cost more than the collation itself;
// every few milliseconds keeps the window alive.
constexpr qint64 kPumpIntervalMs = 15;

} // namespace

FavoritesCommands::FavoritesCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main),
      panel_(QStringLiteral("pnlFavorites"), QStringLiteral("tbFavorites"), QStringLiteral("lvFavs"))
{
    connect(lvFavs(), &QListWidget::itemDoubleClicked, this, &FavoritesCommands::lvFavsDblClick);
}

FavoritesCommands::~FavoritesCommands() = default;

QWidget* FavoritesCommands::favoritesPanel()
{
    attachToolbarActions();
    return panel_.page();
}

void FavoritesCommands::attachToolbarActions()
{
    if (toolbarAttached_)
        return;
    toolbarAttached_ = true;
    std::vector<QAction*> actions;
    for (const ActionId id :
         {ActionId::actFavAdd, ActionId::actFavDelete, ActionId::actFavAddDir, ActionId::actFavCollate})
        actions.push_back(main_.action(id));
    panel_.addActions(actions);
}

void FavoritesCommands::appendFavoriteRow(const std::string& folder)
{
    const QString caption = pathToQ(folder);
    panel_.appendRow(FileList::sourceIcon(kFavoriteImage), caption, ToolTipText(caption));
}

void FavoritesCommands::appendFavorites(const std::vector<std::string>& folders)
{
    favorites_.insert(favorites_.end(), folders.begin(), folders.end());
    panel_.clearRows();
    for (const std::string& f : favorites_)
        appendFavoriteRow(f);
}

void FavoritesCommands::addFolder(const std::string& folder)
{
    if (AddFavorite(favorites_, folder) >= 0)
        appendFavoriteRow(favorites_.back());
    main_.SaveSettings();
}

void FavoritesCommands::actFavAddExecute()
{
    const std::string folder = main_.browserFolder();
    if (!folder.empty())
        addFolder(folder);
}

void FavoritesCommands::actFavAddDirExecute()
{
    const QString folder = main_.dialogs().getExistingDirectory(QStringLiteral("Add Directory"), QDir::homePath());
    if (!folder.isEmpty())
        addFolder(pathFromQ(folder));
}

void FavoritesCommands::actFavDeleteExecute()
{
    const int index = panel_.selectedRow();
    if (index < 0 || size_t(index) >= favorites_.size())
        return;
    if (!main_.dialogs().askQuestion(QStringLiteral("Are You Sure?")))
        return;
    favorites_.erase(favorites_.begin() + index);
    panel_.removeRow(index);
    main_.SaveSettings();
}

void FavoritesCommands::lvFavsDblClick()
{
    const int index = panel_.selectedRow();
    if (index >= 0 && size_t(index) < favorites_.size())
        main_.NavigateToPath(favorites_[size_t(index)]);
}

void FavoritesCommands::actFavCollateExecute()
{
    // Messages run while collating; a second collation started from one would only
    // repeat this one.
    if (collating_)
        return;
    QScopedValueRollback<bool> guard(collating_, true);

    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.fileList().clear();
    main_.ClearSelection();

    const std::vector<std::string> collected = GatherFavoriteFiles(favorites_, PictureFilter);
    const int n = int(collected.size());
    main_.progressStart(std::max(0, n - 1));

    std::vector<FileRow> rows;
    rows.reserve(collected.size());
    const TagLookup noTags;  // collated rows carry no tags
    QElapsedTimer sincePump;
    sincePump.start();
    for (int i = 0; i < n; ++i) {
        if (std::optional<FileRow> row = makeFileRow(collected[size_t(i)], kFavoriteImage, noTags))
            rows.push_back(std::move(*row));
        if (sincePump.elapsed() >= kPumpIntervalMs || i == n - 1) {
            main_.progressStep(i);
            main_.setStatus(QStringLiteral("Collateing files from Favorites List.... %1").arg(i));
            main_.pumpMessages();
            sincePump.restart();
        }
    }
    // FileList changes once, as a whole, as the list build does it.
    main_.fileList().setRows(std::move(rows));

    main_.NewListContract(false);
    // Unlike a list build, collation leaves no row selected and points at row 0 even
    // when the list is empty.
    main_.ClearSelection();
    main_.state().FCurrentIndex = 0;
    main_.setStatus(QStringLiteral("Completed Collation"));
    main_.state().FLastBrowsedPath.clear();
    main_.progressDone();
}

} // namespace kalmora
