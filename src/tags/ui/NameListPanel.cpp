/*
 * Builds a page with a tool bar above a list and offers the few row operations its users need. The
 * bar and the list are children of the page, so whoever deletes the page frees all three. Rows are
 * addressed by position, and the panel keeps no data of its own behind them.
 */
#include "tags/ui/NameListPanel.h"

#include <QAction>
#include <QPalette>
#include <QVBoxLayout>

namespace kalmora {

NameListPanel::NameListPanel(const QString& panelName, const QString& barName, const QString& listName)
    : page_(new QWidget)
{
    page_->setObjectName(panelName);
    bar_ = new QToolBar(page_);
    bar_->setObjectName(barName);
    bar_->setIconSize(QSize(22, 22));
    list_ = new QListWidget(page_);
    list_->setObjectName(listName);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->setCursor(Qt::PointingHandCursor);
    // The selection keeps its colour while the list has no focus.
    QPalette pal = list_->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list_->setPalette(pal);
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(bar_);
    layout->addWidget(list_, 1);
}

NameListPanel::~NameListPanel()
{
    // page_ is a QPointer and turns null when a parent has already deleted the page. A page that
    // still has a parent is left for that parent to free.
    if (page_ && !page_->parent())
        delete page_.data();
}

void NameListPanel::addActions(const std::vector<QAction*>& actions)
{
    for (QAction* a : actions)
        bar_->addAction(a);
}

void NameListPanel::appendRow(const QIcon& icon, const QString& caption, const QString& toolTip)
{
    // Passing list_ to the constructor appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(icon, caption, list_);
    item->setToolTip(toolTip);
}

void NameListPanel::removeRow(int row)
{
    // takeItem gives up ownership, so the item must be deleted here; for a row out of range it
    // returns null, which delete accepts.
    delete list_->takeItem(row);
}

void NameListPanel::clearRows()
{
    list_->clear();
}

int NameListPanel::selectedRow() const
{
    const QList<QListWidgetItem*> items = list_->selectedItems();
    return items.isEmpty() ? -1 : list_->row(items.first());
}

} // namespace kalmora
