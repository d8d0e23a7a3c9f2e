/*
 * Keeps the favourite folders and turns the commands on them into changes of that list, of the
 * rows shown for it and of the saved settings. Row i of the panel stands for favorites_[i], so
 * each change is made to both, and a selected row serves directly as an index. The main context
 * supplies the dialogs, the browser, the file list and the job runner. Collating works on a copy
 * of the folders in a job and hands its rows back through a shared vector, which then replaces the
 * file list.
 */
#include "tags/ui/FavoritesCommands.h"

#include "workspace/FileListBuild.h"
#include "pictures/FileTypes.h"
#include "workspace/JobListProgress.h"
#include "workspace/MainContext.h"
#include "workspace/ToolTipText.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tags/Favorites.h"

#include <QAction>
#include <QDir>

namespace kalmora {

namespace {

constexpr int kFavoriteImage = traitsOf(ListOrigin::Favorites).icon;
// Telling every file would cost more than the collation itself.
constexpr qint64 kReportIntervalMs = 15;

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

// The actions are fetched from main_ when the page is first asked for, not in the constructor. The
// flag makes later calls return at once.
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

// Puts the folders behind those already held, with no check for repeats, and rebuilds the rows
// from the whole list. With 2 favourites held and 3 passed in, rows 0 to 4 are made anew. The
// settings are not saved here.
void FavoritesCommands::appendFavorites(const std::vector<std::string>& folders)
{
    favorites_.insert(favorites_.end(), folders.begin(), folders.end());
    panel_.clearRows();
    for (const std::string& f : favorites_)
        appendFavoriteRow(f);
}

void FavoritesCommands::addFolder(const std::string& folder)
{
    if (!FitsFavorites(folder)) {
        main_.dialogs().showMessage(QStringLiteral("The path of this folder is too long to be kept in the favorites "
                                                   "(%1 bytes at most):\n%2")
                                        .arg(kMaxFavoriteText)
                                        .arg(pathToQ(folder)));
        return;
    }
    // A result of 0 or more is taken to mean that the folder now stands last in favorites_, hence
    // back(). A negative one adds no row, yet the settings are saved either way.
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
    // The test for a negative index must come first: -1 cast to size_t would be a huge number.
    if (index < 0 || size_t(index) >= favorites_.size())
        return;
    const QString consequence = QStringLiteral("Remove %1 from the favorites (the folder and its pictures stay).")
                                    .arg(pathToQ(favorites_[size_t(index)]));
    if (!main_.dialogs().askQuestion(Confirmation(QStringLiteral("Are You Sure?"), consequence)))
        return;
    // The entry and its row go together under the same index; dropping only one would make each
    // later row open or delete its neighbour's folder.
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
    // Checked before anything is cleared, so that a refused command leaves the current list and
    // selection as they were.
    if (collation_.running() || main_.jobs().busy())
        return;
    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.fileList().clear();
    main_.ClearSelection();

    // Shared by the job's two callbacks: the posted step fills it and done empties it into the
    // file list, so it has to outlive both.
    auto collated = std::make_shared<std::vector<FileRow>>();
    JobSpec spec;
    spec.name = QStringLiteral("Collate");
    // The folders are captured by value, so favourites added or deleted while the job runs do not
    // affect it.
    spec.work = [&main = main_, favorites = favorites_, collated](JobControl& job) {
        WalkWatch watch;
        watch.entering = [&job](const std::string& entered) { job.at(entered); };
        watch.stop = job.stopFlag();
        const std::vector<std::string> collected = GatherFavoriteFiles(favorites, PictureFilter, watch);
        const int n = int(collected.size());
        JobListProgress progress(job, main, n - 1, kReportIntervalMs);
        std::vector<FileRow> rows;
        rows.reserve(collected.size());
        const TagLookup noTags;  // collated rows carry no tags
        FileExistsInFolders exists;
        // A stop ends the loop but not the function: the rows made so far are still posted and
        // shown.
        for (int i = 0; i < n && !job.stopRequested(); ++i) {
            job.at(collected[size_t(i)]);
            // A path for which no row can be made is passed over, so there may be fewer rows than
            // collected files.
            if (std::optional<FileRow> row = makeFileRow(collected[size_t(i)], kFavoriteImage, noTags, &exists))
                rows.push_back(std::move(*row));
            progress.step(i, QStringLiteral("Collateing files from Favorites List.... "));
        }
        // The lambda is mutable because it moves its captured rows out; without that the move
        // would be a copy.
        job.post([collated, rows = std::move(rows)]() mutable { *collated = std::move(rows); });
    };
    spec.done = [this, collated](bool) {
        // FileList changes once, as a whole, as the list build does it.
        main_.replaceList(std::move(*collated), ListOrigin::Favorites);
        main_.setStatus(QStringLiteral("Completed Collation"));
        main_.progressDone();
    };
    collation_.start(main_.jobs(), std::move(spec));
}

} // namespace kalmora
