#pragma once
// The folder tree's model: folders only (names starting with '.' are hidden ones and stay
// out), read when a folder is first opened and watched from then on.
//
// Watching is cheap on purpose. A busy folder such as /tmp changes many times a second,
// mostly in its files, which the tree does not show: changes are gathered for a moment,
// then each changed folder is read once, by name and entry type only (no per-entry stat
// except for links, no icon or type look-ups), and only rows that came or went change.
//
// Folders are read by jobs, never on the window's thread: a folder being read shows a
// "reading..." row until its subfolders come, so a drive that does not answer leaves the
// tree as it was and the window free.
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
#include <functional>
#include <memory>
#include <vector>

namespace kalmora {

class JobRunner;

class BrowserFolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Reads on runner's pool (the window's, so that a silent folder is named), or on a
    // runner of its own.
    explicit BrowserFolderModel(QObject* parent = nullptr, JobRunner* runner = nullptr);
    ~BrowserFolderModel() override;

    // The folder at path (absolute, with or without a trailing separator) among those read
    // so far; invalid when it is not known (yet). Where its parent was read without it,
    // the parent is read again: a folder made since shows up shortly.
    QModelIndex indexOf(const QString& path);
    // The folder at path at once, as the way to it is not read yet: its rows come as the
    // folders on the way are read, and go if the folder turns out not to be there.
    QModelIndex revealPath(const QString& path);
    // As revealPath, and the folder's own subfolders are read too: the tree's root.
    QModelIndex setRootPath(const QString& path);
    // Are folders being read?
    bool reading() const { return reading_ > 0; }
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
    Qt::ItemFlags flags(const QModelIndex& index) const override;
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
    bool lessThan(const QString& a, const QString& b) const;
    void load(Node* node);
    void refresh(Node* node);
    // Reads the folder on a worker; apply runs here with its subfolders (none when it
    // could not be read).
    void read(const QString& path, std::function<void(Node*, std::vector<QString>)> apply);
    void loaded(Node* node, std::vector<QString> names);
    void removePlaceholder(Node* node);
    void applyNames(Node* node, const std::vector<QString>& names);
    void refreshChanged();
    void unwatch(Node* node);
    void sortAll();

    std::unique_ptr<JobRunner> ownRunner_;
    JobRunner* runner_;
    int reading_ = 0;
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
