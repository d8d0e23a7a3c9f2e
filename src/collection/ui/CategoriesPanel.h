#pragma once
// The categories tab: tbCollectionViewer above lbCategories, and the category list it
// shows (the working copy of the collection's "Categories").

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QToolBar;
class QWidget;

namespace kalmora {

class CategoriesPanel : public QObject {
    Q_OBJECT
public:
    explicit CategoriesPanel(QObject* parent = nullptr);
    ~CategoriesPanel() override;  // deletes the panel unless the window took it

    QWidget* panel() const;
    QListWidget* list() const;
    QToolBar* toolbar() const;
    void addToolbarAction(QAction* action, bool separatorBefore);

    const std::vector<std::string>& names() const { return names_; }
    // Shows these names, selecting the row (none for -1).
    void setNames(std::vector<std::string> names, int selectRow = -1);
    // Shows these names, keeping the selected name selected where it still is.
    void setNamesKeepingSelection(std::vector<std::string> names);
    void rename(int row, const std::string& name);
    // Appends the name unless the list holds it (without regard to case); true when added.
    bool add(const std::string& name);
    void remove(int row);
    // True when another row than except holds the name (without regard to case).
    bool holds(const std::string& name, int except = -1) const;

    int selectedIndex() const;
    std::string selected() const;
    void select(int row);

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh(int selectRow);

    std::vector<std::string> names_;
    QPointer<QWidget> panel_;
    QPointer<QToolBar> tbCollectionViewer_;
    QPointer<QListWidget> lbCategories_;
    QObject* listViewport_ = nullptr;
};

} // namespace kalmora
