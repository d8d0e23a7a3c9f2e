/*
 * Shows category names in a single-selection list under a toolbar. The vector names_ is the master
 * copy: a change edits it first and refresh then rebuilds the rows, so a row number is an index
 * into both. Rebuilding loses the selection, so the row to select afterwards is passed along, with
 * -1 for none. The panel may be given a parent that destroys it before this object, so the list
 * and toolbar are checked before they are worked on.
 */
#include "collection/ui/CategoriesPanel.h"

#include "collection/ui/CategoryRowDelegate.h"
#include "foundation/TextUtils.h"
#include "platform/QtBridge.h"

#include <QEvent>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kalmora {

CategoriesPanel::CategoriesPanel(QObject* parent) : QObject(parent)
{
    // Starts without a parent, ready to be placed in a window by the caller.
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
    // Mouse events of a list view arrive at its viewport and not at the list widget, so the filter
    // has to sit there.
    listViewport_->installEventFilter(this);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbCollectionViewer_);
    layout->addWidget(lbCategories_, 1);
}

// A parent widget deletes its children itself, so the panel is deleted here only while it has no
// parent; otherwise it would be taken from under its owner.
CategoriesPanel::~CategoriesPanel()
{
    if (panel_ && !panel_->parent())
        delete panel_.data();
}

QWidget* CategoriesPanel::panel() const { return panel_; }
QListWidget* CategoriesPanel::list() const { return lbCategories_; }
QToolBar* CategoriesPanel::toolbar() const { return tbCollectionViewer_; }

void CategoriesPanel::addToolbarAction(QAction* action, bool separatorBefore)
{
    if (!tbCollectionViewer_)
        return;
    if (separatorBefore)
        tbCollectionViewer_->addSeparator();
    tbCollectionViewer_->addAction(action);
}

bool CategoriesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the filter also sees the viewport's last events while it dies.
    if (event->type() == QEvent::MouseButtonDblClick && watched == listViewport_) {
        emit doubleClicked();
        // Consumes the event, so the list's own double-click handling does not run.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CategoriesPanel::refresh(int selectRow)
{
    if (!lbCategories_)
        return;
    lbCategories_->clear();
    for (const std::string& name : names_)
        lbCategories_->addItem(toQ(name));
    // Checked against the rebuilt list; -1 or a row past the end leaves nothing selected.
    if (selectRow >= 0 && selectRow < lbCategories_->count())
        select(selectRow);
}

void CategoriesPanel::setNames(std::vector<std::string> names, int selectRow)
{
    names_ = std::move(names);
    refresh(selectRow);
}

void CategoriesPanel::setNamesKeepingSelection(std::vector<std::string> names)
{
    // Has to be read before setNames replaces names_, where selected() looks the name up. With "B"
    // selected in A, B, C, the new names B, C give row 0; a name that is gone gives -1.
    const std::string was = selected();
    int row = -1;
    for (size_t i = 0; i < names.size() && !was.empty(); ++i)
        if (names[i] == was)
            row = int(i);
    setNames(std::move(names), row);
}

// Does not look for clashes itself; holds(name, row) can tell beforehand, leaving out the row
// being renamed.
void CategoriesPanel::rename(int row, const std::string& name)
{
    if (row < 0 || size_t(row) >= names_.size())
        return;
    names_[size_t(row)] = name;
    refresh(row);
}

bool CategoriesPanel::holds(const std::string& name, int except) const
{
    for (size_t i = 0; i < names_.size(); ++i)
        if (int(i) != except && SameText(names_[i], name))
            return true;
    return false;
}

bool CategoriesPanel::add(const std::string& name)
{
    if (name.empty() || holds(name))
        return false;
    // Appending shifts no earlier index, so this row still stands for the same category after the
    // rebuild.
    const int selected = selectedIndex();
    names_.push_back(name);
    refresh(selected);
    return true;
}

void CategoriesPanel::remove(int row)
{
    if (row < 0 || size_t(row) >= names_.size())
        return;
    names_.erase(names_.begin() + row);
    // Later rows have moved up by one, so an old row number could now mean another category;
    // nothing is selected instead.
    refresh(-1);
}

int CategoriesPanel::selectedIndex() const
{
    if (!lbCategories_)
        return -1;
    // Asks for the selection and not the current row, since Qt can keep a current row while
    // nothing is selected, as after clearSelection().
    const QModelIndexList rows = lbCategories_->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    // setNames replaces names_ before the rows are rebuilt, so the list can briefly be longer. A
    // row beyond names_ counts as none, which lets selected() index without a check of its own.
    return row < int(names_.size()) ? row : -1;
}

std::string CategoriesPanel::selected() const
{
    const int row = selectedIndex();
    return row < 0 ? std::string() : names_[size_t(row)];
}

void CategoriesPanel::select(int row)
{
    if (!lbCategories_)
        return;
    if (row < 0 || row >= lbCategories_->count()) {
        lbCategories_->clearSelection();
        return;
    }
    // ClearAndSelect makes the row selected as well as current, which selectedIndex() depends on.
    lbCategories_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

} // namespace kalmora
