#pragma once
// The folder tree's model. While the user points at the tree, re-sorting waits: folders
// that appear elsewhere (a busy /tmp) must not move rows under the mouse, so that a
// click lands on the folder it was aimed at. New folders show at the end meanwhile.

#include <QFileSystemModel>

namespace kalmora {

class BrowserFolderModel : public QFileSystemModel {
    Q_OBJECT
public:
    using QFileSystemModel::QFileSystemModel;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Frozen: sorting waits until thawed, then runs once.
    void setFrozen(bool frozen);
    bool isFrozen() const { return frozen_; }
    // Freezes while the mouse is over widget (the tree's viewport).
    void freezeWhileHovered(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool frozen_ = false;
    bool sortPending_ = false;
    int column_ = 0;
    Qt::SortOrder order_ = Qt::AscendingOrder;
};

} // namespace kalmora
