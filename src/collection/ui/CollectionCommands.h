#pragma once
// The collection commands of the main window: the open collection, its category list
// (lbCategories on the categories tab) and the commands that change them.

#include "collection/CollectionFile.h"

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QToolBar>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace kalmora {

class MainContext;

class CollectionCommands : public QObject {
    Q_OBJECT
public:
    explicit CollectionCommands(MainContext& main, QObject* parent = nullptr);
    ~CollectionCommands() override;  // releases the open collection's store (last stamp reaches the file)

    // Widget holding tbCollectionViewer and lbCategories; the window places and owns it.
    QWidget* categoriesPanel();
    QListWidget* lbCategories() const { return lbCategories_; }

    void OpenCollection(const std::string& path);
    void closeCollection();
    const std::string& collectionFile() const { return FCollectionFile; }
    bool isOpen() const { return !FCollectionFile.empty() && FCollectionStore; }
    CollectionFile* collection() { return FCollectionStore.get(); }

    // Binds a fresh store to the path and writes the category list into it; false when
    // that failed (the user has been told).
    bool SaveCollection(const std::string& path);
    void StampModified();
    // Adds one picture to a category, as the file option says (full or relative entry).
    // False when it was refused or could not be read; the user has been told why.
    bool AddToCategory(const std::string& category, const std::string& path);
    // Removes the entry that names the same file as text (full path or stored form).
    bool RemoveFromCategory(const std::string& category, const std::string& text);

    // The category list, the working copy of the collection's "Categories".
    const std::vector<std::string>& categories() const { return categories_; }
    // Appends the name unless the list holds it (without regard to case); true when added.
    bool addCategoryName(const std::string& name);
    int selectedCategoryIndex() const;
    std::string selectedCategory() const;
    void selectCategory(int row);

    // Tests pin down the user, the clock and the file facts.
    void setEnvironment(CollectionEnvironment env) { env_ = std::move(env); }
    const CollectionEnvironment& environment() const { return env_; }
    // True while a whole-list command runs; the other collection commands wait it out.
    bool busy() const { return busy_; }

public slots:
    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actFilePropertiesExecute();
    void actCollectionAddExecute();
    void actCollectionDeleteExecute();
    void actCollectionAddCatExecute();
    void actCollectionEditCatExecute();
    void actCollectionDeleteCatExecute();
    void actCollectionPropertiesCatExecute();
    void actCollectionAddCatAllExecute();
    void actCollectionDelCatAllExecute();
    void actCatViewExecute();
    void actCatSortExecute();
    void actCollectionScanExecute();
    void actOptionsUseRelativeExecute();
    void lbCategoriesDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();
    void saveAs();
    void releaseStore();
    void clearCategories();
    void refreshCategoryList(int selectRow = -1);
    bool bindStore(const std::string& path);
    bool refuseLongPath(const std::string& path);
    void attachToolbarActions();
    // Where the file pickers start: the open collection's folder, the last one's, or home.
    QString pickerFolder();
    // Runs f; errors of the file system become a message naming what was being done.
    template <class F>
    bool guarded(const QString& doing, F&& f);

    MainContext& main_;
    CollectionEnvironment env_;
    std::string FCollectionFile;
    std::unique_ptr<CollectionFile> FCollectionStore;
    std::vector<std::string> categories_;
    QPointer<QWidget> panel_;
    QPointer<QToolBar> tbCollectionViewer_;
    QPointer<QListWidget> lbCategories_;
    QObject* listViewport_ = nullptr;
    bool toolbarAttached_ = false;
    bool busy_ = false;
    unsigned generation_ = 0;  // bumps whenever the store is released
};

} // namespace kalmora
