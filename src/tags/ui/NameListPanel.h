#pragma once
// The page of the tag and favourite tabs: a tool bar of actions over a one-column,
// read-only list whose selection stays visible when it loses focus.

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QWidget>
#include <vector>

class QAction;

namespace kalmora {

class NameListPanel {
public:
    NameListPanel(const QString& panelName, const QString& barName, const QString& listName);
    ~NameListPanel();  // frees the page unless a window adopted it
    NameListPanel(const NameListPanel&) = delete;
    NameListPanel& operator=(const NameListPanel&) = delete;

    QWidget* page() const { return page_; }
    QToolBar* bar() const { return bar_; }
    QListWidget* list() const { return list_; }

    void addActions(const std::vector<QAction*>& actions);
    void appendRow(const QIcon& icon, const QString& caption, const QString& toolTip);
    void removeRow(int row);
    void clearRows();
    int selectedRow() const;  // -1 when none

private:
    QPointer<QWidget> page_;
    QToolBar* bar_;
    QListWidget* list_;
};

} // namespace kalmora
