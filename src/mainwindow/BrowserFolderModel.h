#pragma once
// The folder tree's model: folders only (names starting with '.' are hidden ones and stay
// out), read when a folder is first opened and watched from then on.
//
// Watching is cheap on purpose. A busy folder such as /tmp changes many times a second,
// mostly in its files, which the tree does not show: changes are gathered for a moment,
// then each changed folder is read once, by name and entry type only (no per-entry stat
// except for links, no icon or type look-ups), and only rows that came or went change.
//
// While the user points at the tree, rows stay put: folders that appear meanwhile show
// at the end and move to their sorted place once the mouse leaves, so that a click lands
// on the folder it was aimed at.

#include <QAbstractItemModel>
#include <QCollator>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

namespace kalmora {

class BrowserFolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit BrowserFolderModel(QObject* parent = nullptr);
    ~BrowserFolderModel() override;

    // The folder at path (absolute, with or without a trailing separator), reading the
    // folders on the way as needed; invalid when there is no such visible folder.
    QModelIndex indexOf(const QString& path);
    // As indexOf, and the folder's own subfolders are read too: the tree's root.
    QModelIndex setRootPath(const QString& path);
    QString filePath(const QModelIndex& index) const;
    QString fileName(const QModelIndex& index) const;

    // Frozen: new rows go to the end and sorting waits until thawed.
    void setFrozen(bool frozen);
    bool isFrozen() const { return frozen_; }
    // Freezes while the mouse is over widget (the tree's viewport).
    void freezeWhileHovered(QWidget* widget);
    // How long changes are gathered before the changed folders are read again.
    void setSettleTime(int ms) { settle_.setInterval(ms); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(Node* node) const;
    QString pathOf(const Node* node) const;
    Node* find(const QString& path) const;  // among the nodes read so far
    std::vector<QString> readFolders(const QString& path) const;
    bool lessThan(const QString& a, const QString& b) const;
    void load(Node* node);
    void refresh(Node* node);
    void refreshChanged();
    void unwatch(Node* node);
    void sortAll();

    std::unique_ptr<Node> top_;  // "/"
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QSet<QString> changed_;
    QCollator collator_;
    QIcon folderIcon_, driveIcon_;
    bool frozen_ = false;
    bool sortPending_ = false;
};

} // namespace kalmora
