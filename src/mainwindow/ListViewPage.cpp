/*
 * Assembles the list view from a caption bar, a tool bar and a table that shows the rows of the
 * FileList it is given. The tool bar reuses the program's shared actions, so their enabled state
 * and handlers stay in one place. Apart from layout and looks the page has no behaviour: its
 * public widgets are there for the owner to connect, clicks on the header and on the extra button
 * included.
 */
#include "mainwindow/ListViewPage.h"

#include "mainwindow/CaptionBar.h"
#include "workspace/FileList.h"
#include "workspace/MainContext.h"
#include "platform/ui/Ribbon.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kalmora {

// The actions must exist before this runs, as they are looked up through main while the tool bar
// is filled. The list must outlive the page, since the table refers to it and does not own it.
ListViewPage::ListViewPage(MainContext& main, FileList& list, QWidget* parent) : QWidget(parent)
{
    setObjectName("pgFileList");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    lblLVHeader = captionBar("List View", this);
    lblLVHeader->setObjectName("lblLVHeader");

    tbListView = new QToolBar(this);
    tbListView->setObjectName("tbListView");
    tbListView->setIconSize(QSize(22, 22));
    tbListView->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ActionId id : {ActionId::actListViewCopyTo, ActionId::actListViewMoveTo, ActionId::actListViewSelectedToList,
                              ActionId::actListViewSelectDuplicates, ActionId::actFileTrash, ActionId::actListViewDeleteSelected})
        tbListView->addAction(main.action(id));
    btnPopup = new QToolButton(tbListView);
    btnPopup->setObjectName("btnPopup");
    btnPopup->setIcon(ThemeIcon("format-justify-fill"));
    btnPopup->setToolTip("More commands");
    tbListView->addWidget(btnPopup);
    tbListView->addSeparator();
    tbListView->addAction(main.action(ActionId::actToolsRenamer));

    lvListView = new QTableView(this);
    lvListView->setObjectName("lvListView");
    // Setting the model also gives the table its selection model and its columns, so it has to
    // come before the column widths below and before anyone connects to the selection.
    lvListView->setModel(&list);
    lvListView->setShowGrid(true);
    lvListView->setGridStyle(Qt::SolidLine);
    lvListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvListView->setFrameShape(QFrame::NoFrame);
    lvListView->setWordWrap(false);
    lvListView->setCursor(Qt::PointingHandCursor);
    lvListView->setContextMenuPolicy(Qt::CustomContextMenu);
    lvListView->verticalHeader()->hide();
    // Fixed row heights spare the table from measuring contents, which matters with long lists.
    lvListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lvListView->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = lvListView->horizontalHeader();
    // Clickable sections report clicks, but the table's own sorting is not switched on; whoever
    // listens does the sorting and sets the arrow.
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);  // the rows come in their source's order until a header is clicked
    // One width in pixels per FileList column; a column added there needs a value here, or the
    // loop reads past the end.
    const int widths[] = {350, 400, 200, 255};
    for (int c = 0; c < FileList::ColumnCount; ++c)
        lvListView->setColumnWidth(c, widths[c]);
    lvListView->setStyleSheet("QTableView { gridline-color: #b4c8e0; selection-background-color: #3366aa; }"
                              " QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                              " stop:0 #f4f8fd, stop:1 #d5e2f2); border: 0; border-right: 1px solid #a9bfd6;"
                              " border-bottom: 1px solid #a9bfd6; padding: 3px 6px; color: #1e3b61; }");

    // The table alone gets a stretch factor, so it takes the height the two bars leave.
    column->addWidget(lblLVHeader);
    column->addWidget(tbListView);
    column->addWidget(lvListView, 1);
}

} // namespace kalmora
