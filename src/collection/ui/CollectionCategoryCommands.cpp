// The category commands of the collection: add, edit, delete, properties, sort and view.
#include "collection/ui/CollectionCommands.h"

#include "collection/CollectionRelink.h"
#include "collection/ScanJournal.h"
#include "collection/TextLines.h"
#include "collection/ui/CategoriesPanel.h"
#include "collection/ui/CollectionSession.h"
#include "collection/ui/TfrmDLGCat.h"
#include "collection/ui/TfrmDLGCatProp.h"
#include "collection/ui/TfrmDLGCollectionProperties.h"
#include "collection/ui/VerifyJob.h"
#include "collection/ui/WholeListJob.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "workspace/MainContext.h"
#include "platform/Platform.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCollator>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <algorithm>

namespace kalmora {

namespace {

const QString kSure = QStringLiteral("Are You Sure?");

} // namespace

// save() runs whatever the dialog's outcome. A name the list already holds, in whatever case,
// leaves the list as it was, because the panel's add() turns it down.
void CollectionCommands::actCollectionAddCatExecute()
{
    if (busy_ || !isOpen())
        return;
    TfrmDLGCat dlg(main_.window());
    if (main_.dialogs().exec(dlg) == QDialog::Accepted) {
        const std::string name = fromQ(dlg.values().name);
        if (!refuseLongCategoryName(name, QStringLiteral("The category %1 was not added").arg(inQuotes(name))))
            addCategoryName(name);
    }
    save();
}

void CollectionCommands::actCollectionEditCatExecute()
{
    if (busy_ || !isOpen())
        return;
    // With no row selected this is -1: the dialog is skipped, but the update and save at the end
    // still run.
    const int row = selectedCategoryIndex();
    if (row >= 0) {
        const std::string oldName = categories()[size_t(row)];
        TfrmDLGCat dlg(main_.window());
        TfrmDLGCat::Values current;
        current.name = toQ(oldName);
        dlg.setValues(current);
        // The dialog lets events run, so the collection may have closed meanwhile. It is checked
        // again before the store is touched.
        if (main_.dialogs().exec(dlg) == QDialog::Accepted && isOpen()) {
            const std::string newName = fromQ(dlg.values().name);
            const bool refused = !newName.empty() && refuseLongCategoryName(
                newName, QStringLiteral("The category %1 was not renamed to %2").arg(inQuotes(oldName), inQuotes(newName)));
            // The row being renamed is left out of the duplicate test, so changing "birds" to
            // "Birds" passes while taking another row's name does not.
            if (!newName.empty() && !refused && !categories_->holds(newName, row)) {
                // When SameText finds the names equal, the sections stay where they are and only
                // the name in the list changes. save() then writes that name with the rest.
                if (!SameText(newName, oldName))
                    session_->store()->moveCategorySections(oldName, newName);
                categories_->rename(row, newName);
            }
        }
    }
    if (!isOpen())
        return;
    if (!session_->write([&] { session_->store()->update(); }))
        return;
    save();
    StampModified();
}

// The sections leave the store first and the row leaves the list only after that write succeeded,
// so a failed write keeps the category visible.
void CollectionCommands::actCollectionDeleteCatExecute()
{
    if (busy_ || !isOpen())
        return;
    const int row = selectedCategoryIndex();
    if (row < 0)
        return;
    const std::string name = categories()[size_t(row)];
    if (!main_.dialogs().askQuestion(Confirmation(
            kSure, QStringLiteral("Delete the category \"%1\" and its entries from the collection (the pictures "
                                  "themselves stay).")
                       .arg(toQ(name))))
        || !isOpen())
        return;
    if (!session_->write([&] {
            session_->store()->eraseCategorySections(name);
            session_->store()->update();
        }))
        return;
    session_->store()->stampModified();
    categories_->remove(row);

    // The working list may have shown that category: start the views afresh from the browser.
    main_.replaceList(std::vector<FileRow>{}, ListOrigin::Emptied);
    main_.tvBrowserClick();
    main_.showBrowserTab(BrowserTab::tsBrowser);
    // save() writes the category names from the panel, so it has to come after the row was
    // removed.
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
    // props keeps what was read here; after OK the edited notes, subject and url replace their
    // fields and the whole struct is written back.
    if (!session_->read([&] { props = session_->store()->readProperties(category); }))
        return;
    TfrmDLGCatProp dlg(main_.window());
    dlg.setValues({toQ(category), toQ(props.subject), toQ(props.url), joinLines(props.notes)});
    const bool ok = main_.dialogs().exec(dlg) == QDialog::Accepted;
    const TfrmDLGCatProp::Values edited = dlg.values();
    if (!isOpen())
        return;
    // update() is part of this write even after Cancel; only the properties themselves depend on
    // ok.
    const bool written = session_->write([&] {
        if (ok) {
            props.notes = textLines(edited.notes);
            props.subject = fromQ(edited.subject);
            props.url = fromQ(edited.url);
            session_->store()->writeProperties(category, props);
        }
        session_->store()->update();
    });
    if (written)
        session_->store()->stampModified();
}

void CollectionCommands::actCatSortExecute()
{
    if (busy_ || !isOpen())
        return;
    // Names compare by the rules of the system locale, not by byte value, so "birds", "Alps",
    // "cats" becomes "Alps", "birds", "cats".
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::string> sorted = categories();
    // The sort is stable: names the collator finds equal keep their present order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
        return collator.compare(toQ(a), toQ(b)) < 0;
    });
    // The selection follows the name and not the row number, so later commands still act on the
    // same category.
    categories_->setNamesKeepingSelection(sorted);
    if (!session_->write([&] {
            session_->store()->writeCategories(sorted);
            session_->store()->update();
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
    // The entries are read before the list is replaced, so a failed read leaves the pictures on
    // show untouched.
    if (!session_->read([&] { entries = session_->store()->resolvedEntries(category); }))
        return;
    main_.setStatus(QStringLiteral("Filtering and Building List..."));
    // The callback holds its own copies of entries and category, since the locals end with this
    // method.
    main_.replaceList(entries, ListOrigin::Category, [this, entries, category] { countMissing(entries, category); });
}

} // namespace kalmora
