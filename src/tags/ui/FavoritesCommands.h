#pragma once
// The favourites commands of the main window: the favourite folders (shown row for row
// in lvFavs on the tsFavorites tab), opening one in the browser and collating them.

#include "tags/ui/NameListPanel.h"
#include "workspace/OwnedJob.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace kalmora {

class MainContext;

class FavoritesCommands : public QObject {
    Q_OBJECT
public:
    explicit FavoritesCommands(MainContext& main, QObject* parent = nullptr);
    ~FavoritesCommands() override;

    // The tsFavorites page: tbFavorites over lvFavs; the window places and owns it.
    QWidget* favoritesPanel();
    QListWidget* lvFavs() const { return panel_.list(); }
    QToolBar* tbFavorites() const { return panel_.bar(); }
    const std::vector<std::string>& favorites() const { return favorites_; }
    // Is a collation running? It reads the folders as a job.
    bool collating() const { return collation_.running(); }

    // The settings loader's list: appended to the favourites, then the view is refilled.
    void appendFavorites(const std::vector<std::string>& folders);
    // Adds the folder unless it is a favourite already, then saves the settings.
    void addFolder(const std::string& folder);

public slots:
    void actFavAddExecute();
    void actFavDeleteExecute();
    void actFavAddDirExecute();
    void actFavCollateExecute();
    void lvFavsDblClick();

private:
    void attachToolbarActions();
    void appendFavoriteRow(const std::string& folder);

    MainContext& main_;
    NameListPanel panel_;
    std::vector<std::string> favorites_;
    bool toolbarAttached_ = false;
    OwnedJob collation_;
};

} // namespace kalmora
