#include "collection/ui/CollectionCommands.h"

#include "collection/ui/CategoryRowDelegate.h"
#include "collection/TextLines.h"
#include "collection/ui/TfrmDLGCat.h"
#include "collection/ui/TfrmDLGCatProp.h"
#include "collection/ui/TfrmDLGCollectionProperties.h"
#include "collection/ui/TfrmDLGScanner.h"
#include "foundation/TextUtils.h"
#include "mainwindow/workspace/MainContext.h"
#include "platform/ui/Dialogs.h"
#include "platform/QtBridge.h"

#include <QAction>
#include <QCollator>
#include <QDir>
#include <QEvent>
#include <QFuture>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kalmora {

namespace {

const QString kFilter = QStringLiteral("Kalmora Files (*.Kalmora)");
const QString kSuffix = QStringLiteral("Kalmora");
const QString kSure = QStringLiteral("Are You Sure?");

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

QString inQuotes(const std::string& text) { return QLatin1Char('"') + toQ(text) + QLatin1Char('"'); }

// Names listed in a message, at most a screenful.
QString nameList(const std::vector<std::string>& paths)
{
    QStringList lines;
    const size_t shown = std::min<size_t>(paths.size(), 15);
    for (size_t i = 0; i < shown; ++i)
        lines << pathToQ(paths[i]);
    if (paths.size() > shown)
        lines << QStringLiteral("... and %1 more").arg(paths.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

// Marks a whole-list command as running for as long as it is in scope.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

} // namespace

CollectionCommands::CollectionCommands(MainContext& main, QObject* parent)
    : QObject(parent), main_(main), env_(CollectionEnvironment::system())
{
    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("pnlCategories"));
    tbCollectionViewer_ = new QToolBar(panel_);
    tbCollectionViewer_->setObjectName(QStringLiteral("tbCollectionViewer"));
    tbCollectionViewer_->setIconSize(QSize(16, 16));
    lbCategories_ = new QListWidget(panel_);
    lbCategories_->setObjectName(QStringLiteral("lbCategories"));
    lbCategories_->setSelectionMode(QAbstractItemView::SingleSelection);
    lbCategories_->setUniformItemSizes(true);
    lbCategories_->setItemDelegate(new CategoryRowDelegate(lbCategories_));
    listViewport_ = lbCategories_->viewport();
    listViewport_->installEventFilter(this);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbCollectionViewer_);
    layout->addWidget(lbCategories_, 1);
}

CollectionCommands::~CollectionCommands()
{
    closeCollection();
    if (panel_ && !panel_->parent())
        delete panel_.data();
}

QWidget* CollectionCommands::categoriesPanel()
{
    attachToolbarActions();
    return panel_;
}

void CollectionCommands::attachToolbarActions()
{
    if (toolbarAttached_ || !tbCollectionViewer_)
        return;
    toolbarAttached_ = true;
    struct Button {
        ActionId id;
        bool separatorBefore;
    };
    const Button buttons[] = {
        {ActionId::actCollectionAddCat, false},        {ActionId::actCollectionEditCat, false},
        {ActionId::actCollectionDeleteCat, false},     {ActionId::actCollectionPropertiesCat, true},
        {ActionId::actCatView, true},                  {ActionId::actCatSort, true},
    };
    for (const Button& b : buttons) {
        if (b.separatorBefore)
            tbCollectionViewer_->addSeparator();
        tbCollectionViewer_->addAction(main_.action(b.id));
    }
}

bool CollectionCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the filter also sees the viewport's last events while it dies.
    if (event->type() == QEvent::MouseButtonDblClick && watched == listViewport_) {
        lbCategoriesDblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

template <class F>
bool CollectionCommands::guarded(const QString& doing, F&& f)
{
    try {
        f();
        return true;
    } catch (const IniFileError& e) {
        main_.dialogs().showMessage(QStringLiteral("Kalmora could not %1.\n\n%2").arg(doing, toQ(e.what())));
    } catch (const std::system_error& e) {
        main_.dialogs().showMessage(QStringLiteral("Kalmora could not %1.\n\n%2").arg(doing, toQ(e.what())));
    }
    return false;
}

// ---------------------------------------------------------------------------
// The open collection

bool CollectionCommands::refuseLongPath(const std::string& path)
{
    if (collection::pathFits(path))
        return false;
    main_.dialogs().showMessage(
        QStringLiteral("The collection file name is longer than the %1 bytes a collection can be kept under:\n%2")
            .arg(collection::kMaxLine)
            .arg(pathToQ(path)));
    return true;
}

void CollectionCommands::releaseStore()
{
    if (!FCollectionStore)
        return;
    ++generation_;
    // Written here rather than in the destructor so that a failure reaches the user.
    guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionStore->path())),
            [&] { FCollectionStore->update(); });
    FCollectionStore.reset();
}

bool CollectionCommands::bindStore(const std::string& path)
{
    const bool ok = guarded(QStringLiteral("open the collection file %1").arg(inQuotes(path)),
                            [&] { FCollectionStore = std::make_unique<CollectionFile>(path, env_); });
    if (!ok) {
        FCollectionStore.reset();
        FCollectionFile.clear();
    }
    return ok;
}

void CollectionCommands::closeCollection()
{
    releaseStore();
    FCollectionFile.clear();
    clearCategories();
}

void CollectionCommands::OpenCollection(const std::string& path)
{
    if (busy_ || path.empty() || !fileExists(path))
        return;
    if (refuseLongPath(path))
        return;
    releaseStore();
    FCollectionFile = path;
    if (!bindStore(path)) {
        clearCategories();
        return;
    }
    main_.AddToMRU(path);
    std::vector<std::string> names;
    guarded(QStringLiteral("read the collection file %1").arg(inQuotes(path)),
            [&] { names = FCollectionStore->categories(); });
    categories_ = std::move(names);
    refreshCategoryList();
    // Opened from the recent list or the command line too: the caption names what is open.
    main_.setWindowCaption(QStringLiteral("Kalmora - ") + pathToQ(path));
    main_.showBrowserTab(BrowserTab::tsCategories);
}

bool CollectionCommands::SaveCollection(const std::string& path)
{
    if (refuseLongPath(path)) {
        releaseStore();
        FCollectionFile.clear();
        return false;
    }
    FCollectionFile = path;
    releaseStore();
    if (!bindStore(path))
        return false;
    main_.AddToMRU(path);
    const bool written = guarded(QStringLiteral("write the collection file %1").arg(inQuotes(path)), [&] {
        FCollectionStore->writeCategories(categories_);
        FCollectionStore->update();
    });
    FCollectionStore->stampModified();
    return written;
}

void CollectionCommands::StampModified()
{
    if (isOpen())
        FCollectionStore->stampModified();
}

// ---------------------------------------------------------------------------
// The category list

void CollectionCommands::clearCategories()
{
    categories_.clear();
    refreshCategoryList();
}

void CollectionCommands::refreshCategoryList(int selectRow)
{
    if (!lbCategories_)
        return;
    lbCategories_->clear();
    for (const std::string& name : categories_)
        lbCategories_->addItem(toQ(name));
    if (selectRow >= 0 && selectRow < lbCategories_->count())
        selectCategory(selectRow);
}

bool CollectionCommands::addCategoryName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const std::string& existing : categories_)
        if (SameText(existing, name))
            return false;
    const int selected = selectedCategoryIndex();
    categories_.push_back(name);
    refreshCategoryList(selected);
    return true;
}

int CollectionCommands::selectedCategoryIndex() const
{
    if (!lbCategories_)
        return -1;
    const QModelIndexList rows = lbCategories_->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    return row < int(categories_.size()) ? row : -1;
}

std::string CollectionCommands::selectedCategory() const
{
    const int row = selectedCategoryIndex();
    return row < 0 ? std::string() : categories_[size_t(row)];
}

void CollectionCommands::selectCategory(int row)
{
    if (!lbCategories_)
        return;
    if (row < 0 || row >= lbCategories_->count()) {
        lbCategories_->clearSelection();
        return;
    }
    lbCategories_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void CollectionCommands::lbCategoriesDblClick()
{
    if (selectedCategoryIndex() >= 0)
        actCollectionAddExecute();
}

// ---------------------------------------------------------------------------
// File commands

QString CollectionCommands::pickerFolder()
{
    if (!FCollectionFile.empty())
        return pathToQ(collection::folderOf(FCollectionFile));
    const std::vector<std::string>& mru = main_.state().FMRUList;
    if (!mru.empty())
        return pathToQ(collection::folderOf(mru.back()));
    return QDir::homePath();
}

void CollectionCommands::actFileNewExecute()
{
    if (busy_)
        return;
    const QString folder = pickerFolder();
    clearCategories();
    releaseStore();
    FCollectionFile.clear();
    const QString chosen = main_.dialogs().getSaveFileName(QStringLiteral("New Collection"), folder, kFilter, kSuffix);
    if (chosen.isEmpty())
        return;
    const std::string path = pathFromQ(chosen);
    SaveCollection(path);
    if (!isOpen())
        return;
    actFilePropertiesExecute();
    main_.setWindowCaption(QStringLiteral("Kalmora - ") + chosen);
    main_.tvBrowserClick();
}

void CollectionCommands::actFileOpenExecute()
{
    if (busy_)
        return;
    const QString folder = pickerFolder();
    clearCategories();
    releaseStore();
    FCollectionFile.clear();
    const QString chosen = main_.dialogs().getOpenFileName(QStringLiteral("Open Collection"), folder, kFilter);
    if (chosen.isEmpty())
        return;
    OpenCollection(pathFromQ(chosen));
    if (!isOpen()) {
        FCollectionFile.clear();
        return;
    }
    main_.setWindowCaption(QStringLiteral("Kalmora - ") + chosen);
    main_.state().FThumbsDirty = true;
    if (!categories_.empty())
        selectCategory(0);
}

void CollectionCommands::save()
{
    if (FCollectionFile.empty())
        saveAs();
    if (!isOpen())
        return;
    if (!SaveCollection(FCollectionFile) || !isOpen())
        return;
    guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
            [&] { FCollectionStore->update(); });
    FCollectionStore->stampModified();
}

void CollectionCommands::saveAs()
{
    const QString chosen =
        main_.dialogs().getSaveFileName(QStringLiteral("Save Collection As"), pickerFolder(), kFilter, kSuffix);
    if (chosen.isEmpty())
        return;
    const std::string path = pathFromQ(chosen);
    if (refuseLongPath(path))
        return;
    if (isOpen()) {
        // The copy carries the latest stamp; a copy that fails leaves the open collection as it was.
        if (!guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
                     [&] { FCollectionStore->update(); }))
            return;
        const std::string error = collection::copyCollectionFile(FCollectionFile, path);
        if (!error.empty()) {
            main_.dialogs().showMessage(QStringLiteral("Kalmora could not copy the collection to %1.\n\n%2")
                                            .arg(inQuotes(path), toQ(error)));
            return;
        }
    }
    SaveCollection(path);
}

void CollectionCommands::actFileSaveExecute()
{
    if (!busy_)
        save();
}

void CollectionCommands::actFileSaveAsExecute()
{
    if (!busy_)
        saveAs();
}

void CollectionCommands::actFilePropertiesExecute()
{
    if (busy_ || !isOpen())
        return;
    CollectionHeader header;
    if (!guarded(QStringLiteral("read the collection file"), [&] { header = FCollectionStore->readHeader(); }))
        return;
    TfrmDLGCollectionProperties dlg(main_.window());
    dlg.txtProp_Title->setText(toQ(header.title));
    dlg.txtProp_Author->setText(toQ(header.author));
    dlg.txtProp_Subject->setText(toQ(header.subject));
    dlg.deProp_CreatedDate->setText(toQ(header.createdDate));
    dlg.deProp_ModifiedDate->setText(toQ(env_.dateText()));
    dlg.memProp_Notes->setPlainText(joinLines(header.notes));
    if (main_.dialogs().exec(dlg) != QDialog::Accepted || !isOpen())
        return;
    header.title = fromQ(dlg.txtProp_Title->text());
    header.author = fromQ(dlg.txtProp_Author->text());
    header.subject = fromQ(dlg.txtProp_Subject->text());
    header.createdDate = fromQ(dlg.deProp_CreatedDate->text());
    header.notes = textLines(dlg.memProp_Notes->toPlainText());
    guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
            [&] { FCollectionStore->writeHeader(header); });
}

// ---------------------------------------------------------------------------
// Categories

void CollectionCommands::actCollectionAddCatExecute()
{
    if (busy_ || !isOpen())
        return;
    TfrmDLGCat dlg(main_.window());
    dlg.setCategoryName(QString());
    if (main_.dialogs().exec(dlg) == QDialog::Accepted)
        addCategoryName(fromQ(dlg.categoryName()));
    save();
}

void CollectionCommands::actCollectionEditCatExecute()
{
    if (busy_ || !isOpen())
        return;
    const int row = selectedCategoryIndex();
    if (row >= 0) {
        const std::string oldName = categories_[size_t(row)];
        TfrmDLGCat dlg(main_.window());
        dlg.setCategoryName(toQ(oldName));
        if (main_.dialogs().exec(dlg) == QDialog::Accepted && isOpen()) {
            const std::string newName = fromQ(dlg.categoryName());
            bool taken = false;
            for (size_t i = 0; i < categories_.size(); ++i)
                if (int(i) != row && SameText(categories_[i], newName))
                    taken = true;
            if (!newName.empty() && !taken) {
                if (!SameText(newName, oldName))
                    FCollectionStore->moveCategorySections(oldName, newName);
                categories_[size_t(row)] = newName;
                refreshCategoryList(row);
            }
        }
    }
    if (!isOpen())
        return;
    if (!guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
                 [&] { FCollectionStore->update(); }))
        return;
    save();
    StampModified();
}

void CollectionCommands::actCollectionDeleteCatExecute()
{
    if (busy_ || !isOpen())
        return;
    const int row = selectedCategoryIndex();
    if (row < 0)
        return;
    if (!main_.dialogs().askQuestion(kSure) || !isOpen())
        return;
    const std::string name = categories_[size_t(row)];
    FCollectionStore->eraseCategorySections(name);
    if (!guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
                 [&] { FCollectionStore->update(); }))
        return;
    FCollectionStore->stampModified();
    categories_.erase(categories_.begin() + row);
    refreshCategoryList();

    // The working list may have shown that category: start the views afresh from the browser.
    main_.fileList().clear();
    main_.ClearSelection();
    main_.NewListContract(true);
    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.tvBrowserClick();
    main_.showBrowserTab(BrowserTab::tsBrowser);
    save();
}

void CollectionCommands::actCollectionPropertiesCatExecute()
{
    if (busy_ || !isOpen())
        return;
    const std::string category = selectedCategory();
    if (category.empty())
        return;
    CategoryProperties props;
    if (!guarded(QStringLiteral("read the collection file"), [&] { props = FCollectionStore->readProperties(category); }))
        return;
    TfrmDLGCatProp dlg(main_.window());
    dlg.memNotes->setPlainText(joinLines(props.notes));
    dlg.txtSubject->setText(toQ(props.subject));
    dlg.txtURL->setText(toQ(props.url));
    dlg.txtTitle->setText(toQ(category));
    const bool ok = main_.dialogs().exec(dlg) == QDialog::Accepted;
    if (!isOpen())
        return;
    if (ok) {
        props.notes = textLines(dlg.memNotes->toPlainText());
        props.subject = fromQ(dlg.txtSubject->text());
        props.url = fromQ(dlg.txtURL->text());
        FCollectionStore->writeProperties(category, props);
    }
    if (guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
                [&] { FCollectionStore->update(); }))
        FCollectionStore->stampModified();
}

void CollectionCommands::actCatSortExecute()
{
    if (busy_ || !isOpen())
        return;
    const std::string selected = selectedCategory();
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::string> sorted = categories_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        return collator.compare(toQ(a), toQ(b)) < 0;
    });
    categories_ = sorted;
    int row = -1;
    for (size_t i = 0; i < categories_.size(); ++i)
        if (!selected.empty() && categories_[i] == selected)
            row = int(i);
    refreshCategoryList(row);
    if (!guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)), [&] {
            FCollectionStore->writeCategories(sorted);
            FCollectionStore->update();
        }))
        return;
    save();
}

void CollectionCommands::actCatViewExecute()
{
    if (busy_ || !isOpen())
        return;
    const std::string category = selectedCategory();
    if (category.empty())
        return;
    std::vector<std::string> entries;
    if (!guarded(QStringLiteral("read the collection file"),
                 [&] { entries = FCollectionStore->resolvedEntries(category); }))
        return;
    main_.setStatus(QStringLiteral("Filtering and Building List..."));
    main_.pumpMessages();
    main_.BuildFileList(&entries, 0, false);
    main_.pumpMessages();
    main_.state().FLastBrowsedPath.clear();
}

// ---------------------------------------------------------------------------
// Entries

bool CollectionCommands::AddToCategory(const std::string& category, const std::string& path)
{
    if (!isOpen())
        return false;
    CollectionFile::AddResult result = CollectionFile::AddResult::Duplicate;
    const bool ok = guarded(QStringLiteral("add the picture %1 to %2").arg(pathToQ(path), inQuotes(category)), [&] {
        result = FCollectionStore->addToCategory(category, path, main_.state().FUseRelativePaths);
    });
    if (!ok)
        return false;
    if (result == CollectionFile::AddResult::TooLong) {
        main_.dialogs().showMessage(
            QStringLiteral("The picture %1 was not added to %2: its entry would be longer than the %3 bytes a "
                           "collection line can hold.")
                .arg(pathToQ(path), inQuotes(category))
                .arg(collection::kMaxLine));
        return false;
    }
    if (result == CollectionFile::AddResult::Added)
        main_.setStatus(QStringLiteral("Added - ") + pathToQ(path) + QStringLiteral(" to ") + toQ(category));
    return true;
}

bool CollectionCommands::RemoveFromCategory(const std::string& category, const std::string& text)
{
    if (!isOpen())
        return false;
    bool removed = false;
    guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)),
            [&] { removed = FCollectionStore->removeFromCategory(category, text); });
    if (removed)
        main_.setStatus(QStringLiteral("Deleted - ") + pathToQ(text) + QStringLiteral(" to ") + toQ(category));
    return removed;
}

void CollectionCommands::actCollectionAddExecute()
{
    if (busy_)
        return;
    const int row = main_.selectedRow();
    const std::string category = selectedCategory();
    if (row < 0 || !main_.fileList().validIndex(row) || category.empty() || !isOpen())
        return;
    if (AddToCategory(category, main_.fileList().fullPath(row)))
        save();
}

void CollectionCommands::actCollectionDeleteExecute()
{
    if (busy_)
        return;
    const int row = main_.selectedRow();
    const std::string category = selectedCategory();
    if (row < 0 || !main_.fileList().validIndex(row) || category.empty())
        return;
    const std::string path = main_.fileList().fullPath(row);
    if (!main_.dialogs().askQuestion(kSure))
        return;
    if (isOpen())
        RemoveFromCategory(category, path);
}

namespace {
struct RowFacts {
    bool exists = false;
    CollectionEnvironment::FileFacts facts;
    std::string error;
};
} // namespace

void CollectionCommands::actCollectionAddCatAllExecute()
{
    if (busy_ || !isOpen())
        return;
    const std::string category = selectedCategory();
    if (category.empty())
        return;
    BusyScope busy(busy_);
    const unsigned generation = generation_;

    std::vector<std::string> paths;
    paths.reserve(size_t(main_.fileList().count()));
    for (const FileRow& r : main_.fileList().rows())
        paths.push_back(r.fullPath());

    main_.progressStart(int(paths.size()) - 1);
    main_.pumpMessages();
    main_.setStatus(QStringLiteral("Working...."));

    // Reading the pictures is the heavy part: CRCs come from the pool in row order, and
    // every effect on the collection and the window happens here, one row at a time.
    auto facts = env_.fileFacts;
    QFuture<RowFacts> future = QtConcurrent::mapped(paths, [facts](const std::string& p) {
        RowFacts r;
        r.exists = fileExists(p);
        if (!r.exists)
            return r;
        try {
            r.facts = facts(p);
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        return r;
    });

    std::vector<std::string> refused, unreadable;
    std::optional<CategoryAppender> appender;
    guarded(QStringLiteral("read the collection file"),
            [&] { appender.emplace(*FCollectionStore, category, main_.state().FUseRelativePaths); });
    bool aborted = !appender;
    for (size_t i = 0; i < paths.size() && !aborted; ++i) {
        const RowFacts r = future.resultAt(int(i));
        if (!r.exists)
            continue;
        const std::string& path = paths[i];
        CategoryAppender::Prepared p = appender->prepare(path);
        appender->touch();
        if (p.result == CollectionFile::AddResult::TooLong)
            refused.push_back(path);
        else if (p.result == CollectionFile::AddResult::Added && !r.error.empty())
            unreadable.push_back(path + " (" + r.error + ")");
        else if (p.result == CollectionFile::AddResult::Added)
            appender->append(std::move(p.entry), r.facts);
        main_.setStatus(QStringLiteral("Adding.... ") + pathToQ(collection::fileNameOf(path)));
        main_.progressStep(int(i));
        main_.pumpMessages();
        // The collection was closed or replaced meanwhile: its store is gone, stop here.
        if (generation_ != generation)
            aborted = true;
    }
    if (aborted) {
        future.cancel();
        future.waitForFinished();
    }
    if (generation_ == generation && appender) {
        guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)), [&] { appender->flush(); });
        appender.reset();
        if (isOpen())
            save();
    }
    main_.progressDone();

    if (!refused.empty())
        main_.dialogs().showMessage(
            QStringLiteral("These pictures were not added to %1: their entries would be longer than the %2 bytes a "
                           "collection line can hold.\n\n%3")
                .arg(inQuotes(category))
                .arg(collection::kMaxLine)
                .arg(nameList(refused)));
    if (!unreadable.empty())
        main_.dialogs().showMessage(QStringLiteral("These pictures could not be read and were not added to %1:\n\n%2")
                                        .arg(inQuotes(category), nameList(unreadable)));
}

void CollectionCommands::actCollectionDelCatAllExecute()
{
    if (busy_)
        return;
    const std::string category = selectedCategory();
    if (category.empty())
        return;
    if (!main_.dialogs().askQuestion(kSure) || !isOpen())
        return;
    BusyScope busy(busy_);
    const unsigned generation = generation_;

    std::vector<std::string> paths;
    for (const FileRow& r : main_.fileList().rows())
        paths.push_back(r.fullPath());

    main_.progressStart(int(paths.size()) - 1);
    main_.pumpMessages();
    main_.setStatus(QStringLiteral("Working...."));

    std::optional<CategoryRemover> remover;
    guarded(QStringLiteral("read the collection file"), [&] { remover.emplace(*FCollectionStore, category); });
    for (size_t i = 0; i < paths.size() && remover; ++i) {
        if (!fileExists(paths[i]))
            continue;
        remover->remove(paths[i]);
        main_.setStatus(QStringLiteral("Removeing.... ") + pathToQ(collection::fileNameOf(paths[i])));
        main_.progressStep(int(i));
        main_.pumpMessages();
        if (generation_ != generation)
            break;
    }
    if (generation_ == generation && remover)
        guarded(QStringLiteral("write the collection file %1").arg(inQuotes(FCollectionFile)), [&] { remover->flush(); });
    main_.progressDone();
}

// ---------------------------------------------------------------------------

void CollectionCommands::actCollectionScanExecute()
{
    if (busy_)
        return;
    TfrmDLGScanner dlg(main_.dialogs(), env_.dateText, env_.timeText, main_.window());
    if (isOpen())
        dlg.feCollectionFile->setText(pathToQ(FCollectionFile));
    const bool ok = main_.dialogs().exec(dlg) == QDialog::Accepted;
    if (ok && pathFromQ(dlg.feCollectionFile->text()) == FCollectionFile && !FCollectionFile.empty())
        OpenCollection(FCollectionFile);
}

void CollectionCommands::actOptionsUseRelativeExecute()
{
    bool& relative = main_.state().FUseRelativePaths;
    relative = !relative;
    if (QAction* action = main_.action(ActionId::actOptionsUseRelative)) {
        action->setCheckable(true);
        action->setChecked(relative);
    }
}

} // namespace kalmora
