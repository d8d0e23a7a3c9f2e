#pragma once
// The list view page: caption bar, tool bar and the table over FileList.

#include <QWidget>

class QLabel;
class QTableView;
class QToolBar;
class QToolButton;

namespace kalmora {

class FileList;
class MainContext;

class ListViewPage : public QWidget {
    Q_OBJECT
public:
    ListViewPage(MainContext& main, FileList& list, QWidget* parent = nullptr);

    QLabel* lblLVHeader = nullptr;
    QToolBar* tbListView = nullptr;
    QToolButton* btnPopup = nullptr;
    QTableView* lvListView = nullptr;
};

} // namespace kalmora
