#pragma once
// The collection commands of the main window. The open collection's life cycle lives in
// CollectionSession, the categories tab in CategoriesPanel and the whole-list commands in
// WholeListJob; this class carries the handlers and ties them together.

#include "collection/CollectionFile.h"
#include "workspace/JobRunner.h"

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace kalmora {

class CategoriesPanel;
class CollectionSession;
class MainContext;
class VerifyJob;
struct VerifyReport;
struct FolderRelinkReport;
class WholeListJob;

class CollectionCommands : public QObject {
    Q_OBJECT
public:
    explicit CollectionCommands(MainContext& main, QObject* parent = nullptr);
    ~CollectionCommands() override;  // releases the open collection's store (last stamp reaches the file)

    // Widget holding tbCollectionViewer and lbCategories; the window places and owns it.
    QWidget* categoriesPanel();
    QListWidget* lbCategories() const;

    void OpenCollection(const std::string& path);
    void closeCollection();
    const std::string& collectionFile() const;
    bool isOpen() const;
    CollectionFile* collection();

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
    const std::vector<std::string>& categories() const;
    // Appends the name unless the list holds it (without regard to case); true when added.
    bool addCategoryName(const std::string& name);
    int selectedCategoryIndex() const;
    std::string selectedCategory() const;
    void selectCategory(int row);

    // Tests pin down the user, the clock and the file facts.
    void setEnvironment(CollectionEnvironment env);
    const CollectionEnvironment& environment() const;
    // True while a whole-list command runs; the other collection commands wait it out.
    bool busy() const { return busy_; }
    // The running Verify Collection, if any.
    VerifyJob* verifyJob() const;
    // The running whole-list add or delete, if any.
    WholeListJob* wholeListJob() const;

signals:
    // A whole-list add or delete ended (written, or stopped by the collection closing).
    void wholeListFinished();
    // Verify Collection ended (reported, stopped, or ended by the collection closing).
    void verifyFinished();
    // Relink Folder ended (rewritten, declined, or its plan outdated by a close).
    void relinkFolderFinished();
    // The check that an opened collection's entries lead anywhere ended.
    void entriesChecked();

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
    void actCollectionVerifyExecute();
    void actCollectionRelinkFolderExecute();
    void actOptionsUseRelativeExecute();
    void lbCategoriesDblClick();

private:
    void save();
    void saveAs();
    void attachToolbarActions();
    // The category list follows the store after it was read again from disk.
    void reloadCategories();
    void showVerifyReport(const VerifyReport& report);
    void applyFolderRelink(const FolderRelinkReport& plan, const std::string& error);
    // Once per file: when none of the just opened collection's entries leads to a file,
    // the user is told so (off the window's thread) and offered Verify and Scan.
    void tellWhenNoEntryResolves();
    // A scan of this collection cut short before its entries were pointed at the moved
    // pictures: say so and offer to finish it.
    void offerToFinishInterruptedScans();
    void startWholeList(bool add, const std::string& category);
    // Counts the pictures of the category on view that are missing, off the window's
    // thread, and says so on the status line.
    void countMissing(std::vector<std::string> entries, const std::string& category);
    // True (and the user told) when the name's lines would not fit in the store.
    bool refuseLongCategoryName(const std::string& name, const QString& refused);
    // Where the file pickers start: the open collection's folder, the last one's, or home.
    QString pickerFolder();

    MainContext& main_;
    std::unique_ptr<CollectionSession> session_;
    std::unique_ptr<CategoriesPanel> categories_;
    QPointer<WholeListJob> listJob_;  // a child, deleted once it has finished
    QPointer<VerifyJob> verifyJob_;  // likewise
    JobRunner::JobId missingJob_ = 0;
    bool toolbarAttached_ = false;
    bool busy_ = false;
    std::set<std::string> toldAllMissing_;
    // Its own threads for the entry check and the relink plan, which never wait behind
    // other work.
    QThreadPool checkPool_;
};

} // namespace kalmora
