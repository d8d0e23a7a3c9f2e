/*
 * Keeps the folder tree as Nodes owned from top_ downwards and shows them through Qt's item model
 * calls. load puts a placeholder row under an unread folder and starts a job through read; loaded
 * then swaps that row for the sorted names and begins watching the folder. Later changes collect
 * in changed_ until settle_ fires, when refresh reads the folders again and applyNames alters only
 * the rows that differ. Answers find their node by path, not by pointer, as the tree may have
 * changed meanwhile. Rows change only between the matching begin and end calls, with the row
 * numbers put right before the end call.
 */
#include "mainwindow/BrowserFolderModel.h"

#include "platform/ui/Ribbon.h"
#include "workspace/JobRunner.h"

#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QFile>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <dirent.h>
#include <sys/stat.h>

namespace kalmora {

namespace {

// The names of the visible subfolders, in no particular order. The entry type from the
// listing decides; only links (and file systems that give no type) cost a stat.
std::vector<QString> readFolders(const QString& path)
{
    // A folder that cannot be opened gives an empty list, just like one without subfolders;
    // callers cannot tell the two apart.
    std::vector<QString> names;
    const QByteArray folder = QFile::encodeName(path);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;  // ".", ".." and the hidden ones
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            // The name is resolved against the open directory, so no full path has to be built.
            // The stat follows links: a link to a folder counts as one, while a broken link fails
            // the call and is left out.
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names.push_back(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

const QString kReading = QStringLiteral("reading...");

} // namespace

// One row of the tree. Model indexes carry a Node's address, so each Node sits in its own
// allocation and stays put when the vector around it grows or is sorted. Neither loaded nor
// loading means the folder is unread; loading turns into loaded when its names arrive, or back to
// unread if the job is stopped.
struct BrowserFolderModel::Node {
    QString name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // The position in the parent's children, kept here so that indexOfNode need not search for it.
    int row = 0;
    bool loaded = false;
    bool loading = false;
    bool placeholder = false;  // the "reading..." row of a folder being read

    Node* child(const QString& childName) const;

    // Has to run after every insertion, removal or sort among the children and before the views
    // are told that the change is over, as they then ask for indexes built from row.
    void renumber()
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->row = int(i);
    }
};

// ownRunner_ is declared ahead of runner_ in the class, so it already exists when runner_ takes
// its address. With a runner passed in, ownRunner_ stays null.
BrowserFolderModel::BrowserFolderModel(QObject* parent, JobRunner* runner)
    : QAbstractItemModel(parent), ownRunner_(runner ? nullptr : std::make_unique<JobRunner>()),
      runner_(runner ? runner : ownRunner_.get()), top_(std::make_unique<Node>()), folderIcon_(ThemeIcon("folder")),
      driveIcon_(ThemeIcon("drive-harddisk"))
{
    top_->name = QStringLiteral("/");
    // Digits compare as numbers: "Disc 2" comes before "Disc 10".
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    settle_.setSingleShot(true);
    settle_.setInterval(300);
    connect(&settle_, &QTimer::timeout, this, &BrowserFolderModel::refreshChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        changed_.insert(path);
        // The timer is not restarted while it runs. A folder that changes without pause would
        // otherwise keep pushing the refresh away; this way it is read again after one interval,
        // and the set folds its repeated reports into one.
        if (!settle_.isActive())
            settle_.start();
    });
}

BrowserFolderModel::~BrowserFolderModel() = default;

BrowserFolderModel::Node* BrowserFolderModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex BrowserFolderModel::indexOfNode(Node* node) const
{
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

QString BrowserFolderModel::pathOf(const Node* node) const
{
    // The top node's name is already "/", so its child "home" gives "/home" without a second
    // slash, and "music" below that gives "/home/music".
    if (!node->parent)
        return node->name;
    const QString above = pathOf(node->parent);
    return above.endsWith(QLatin1Char('/')) ? above + node->name : above + QLatin1Char('/') + node->name;
}

bool BrowserFolderModel::lessThan(const QString& a, const QString& b) const
{
    const int order = collator_.compare(a, b);
    // "Music" and "music" are equal to the collator. Comparing the raw strings then puts "Music"
    // first, which gives sorting and searching the same strict order each time.
    return order != 0 ? order < 0 : a < b;  // names that differ only in case keep one order
}

void BrowserFolderModel::read(const QString& path, std::function<void(Node*, std::vector<QString>)> apply)
{
    // Raised for each job started and lowered in its done handler before the node is looked up, so
    // the count also falls when the folder has left the tree.
    ++reading_;
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    auto names = std::make_shared<std::vector<QString>>();
    spec.work = [path, names](JobControl& job) {
        job.at(QFile::encodeName(path).toStdString());
        std::vector<QString> found = readFolders(path);
        job.post([names, found = std::move(found)]() mutable { *names = std::move(found); });
    };
    // The node is looked up again: it may have gone while its folder was read.
    spec.done = [this, guard = QPointer<BrowserFolderModel>(this), path, names, apply = std::move(apply)](bool stopped) {
        // The runner may belong to someone else and outlive the model, so nothing of the model may
        // be touched before this test.
        if (!guard)
            return;
        --reading_;
        Node* node = find(path);
        if (!node)
            return;
        // A stopped refresh falls through both branches: that node is loaded, not loading, and its
        // rows stay as they were.
        if (!stopped) {
            apply(node, std::move(*names));
        } else if (node->loading) {
            // Stopped while the drive kept silent: the folder is as unread, a later look tries again.
            node->loading = false;
            removePlaceholder(node);
        }
    };
    runner_->start(std::move(spec));
}

void BrowserFolderModel::load(Node* node)
{
    // Makes repeated calls harmless, so revealPath and fetchMore can call this without checking
    // first.
    if (node->loaded || node->loading || node->placeholder)
        return;
    // Set before the row is announced: a view that reacts to the insertion by asking canFetchMore
    // must get false.
    node->loading = true;
    // The placeholder goes behind rows that revealPath may already have put in: with one such
    // child it becomes row 1.
    const int row = int(node->children.size());
    beginInsertRows(indexOfNode(node), row, row);
    auto reading = std::make_unique<Node>();
    reading->name = kReading;
    reading->parent = node;
    reading->placeholder = true;
    reading->row = row;
    node->children.push_back(std::move(reading));
    endInsertRows();
    read(pathOf(node), [this](Node* n, std::vector<QString> names) { loaded(n, std::move(names)); });
}

void BrowserFolderModel::loaded(Node* node, std::vector<QString> names)
{
    // A folder can be removed and come back under the same path while it is read; the Node found
    // then may not be waiting for this answer.
    if (!node->loading)
        return;
    node->loading = false;
    node->loaded = true;
    // Has to go before applyNames, whose search for a place compares the names of all the rows
    // present.
    removePlaceholder(node);
    // Sorted even though applyNames finds a place for each name: while frozen it appends them in
    // the order given.
    std::sort(names.begin(), names.end(), [this](const QString& a, const QString& b) { return lessThan(a, b); });
    applyNames(node, names);
    watcher_.addPath(pathOf(node));
}

void BrowserFolderModel::removePlaceholder(Node* node)
{
    for (int r = int(node->children.size()) - 1; r >= 0; --r)
        if (node->children[size_t(r)]->placeholder) {
            beginRemoveRows(indexOfNode(node), r, r);
            node->children.erase(node->children.begin() + r);
            node->renumber();
            endRemoveRows();
        }
}

// Must be called while the node is still linked into the tree, as pathOf climbs the parent
// pointers to rebuild the watched path.
void BrowserFolderModel::unwatch(Node* node)
{
    if (!node->loaded)
        return;
    watcher_.removePath(pathOf(node));
    for (const auto& child : node->children)
        unwatch(child.get());
}

void BrowserFolderModel::refresh(Node* node)
{
    if (!node->loaded)
        return;
    read(pathOf(node), [this](Node* n, std::vector<QString> names) {
        // Checked again on arrival, since the Node now at this path may be a newer one that has
        // not been loaded.
        if (n->loaded)
            applyNames(n, names);
    });
}

// The rows of node become names: those gone go, those new come in their sorted place
// (or at the end while frozen); the others stay as they are.
void BrowserFolderModel::applyNames(Node* node, const std::vector<QString>& names)
{
    // For rows b, d and names a, b, c: d is removed, a goes in at row 0, b is passed over and c
    // goes in at row 2. Kept rows keep their Node, and with it their loaded subfolders; a row that
    // revealPath added on trust is confirmed the same way.
    const QSet<QString> now(names.begin(), names.end());
    QSet<QString> before;
    const QModelIndex parent = indexOfNode(node);
    // Gone: removed one by one from the end, so the rows above keep their numbers.
    for (int r = int(node->children.size()) - 1; r >= 0; --r) {
        Node* child = node->children[size_t(r)].get();
        if (child->placeholder || now.contains(child->name)) {
            before.insert(child->name);
            continue;
        }
        beginRemoveRows(parent, r, r);
        unwatch(child);
        node->children.erase(node->children.begin() + r);
        node->renumber();
        endRemoveRows();
    }
    for (const QString& name : names) {
        if (before.contains(name))
            continue;
        // Found afresh for each name, because an insertion invalidates iterators into the vector.
        // For the same reason the row number is taken before the insertion.
        auto at = node->children.end();
        if (frozen_)
            sortPending_ = true;
        else
            at = std::lower_bound(node->children.begin(), node->children.end(), name,
                                  [this](const std::unique_ptr<Node>& n, const QString& key) { return lessThan(n->name, key); });
        const int row = int(at - node->children.begin());
        beginInsertRows(parent, row, row);
        auto child = std::make_unique<Node>();
        child->name = name;
        child->parent = node;
        node->children.insert(at, std::move(child));
        node->renumber();
        endInsertRows();
    }
}

void BrowserFolderModel::refreshChanged()
{
    // The set is emptied before any read starts, so changes reported from now on gather for the
    // next round.
    const QSet<QString> changed = std::exchange(changed_, {});
    for (const QString& path : changed)
        if (Node* node = find(path); node && node->loaded)
            refresh(node);
}

BrowserFolderModel::Node* BrowserFolderModel::Node::child(const QString& childName) const
{
    for (const auto& c : children)
        if (!c->placeholder && c->name == childName)
            return c.get();
    return nullptr;
}

BrowserFolderModel::Node* BrowserFolderModel::find(const QString& path) const
{
    Node* node = top_.get();
    // Empty parts are skipped, so "/home/" and "/home" lead to the same node and "/" to the top
    // one.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!(node = node->child(part)))
            return nullptr;
    return node;
}

QModelIndex BrowserFolderModel::indexOf(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    Node* node = top_.get();
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        Node* next = node->child(part);
        if (!next) {
            // The refresh answers later, so this call still returns an invalid index; an unread
            // folder is not read for the asking.
            if (node->loaded)
                refresh(node);  // it may have come since the folder was read
            return {};
        }
        node = next;
    }
    return indexOfNode(node);
}

QModelIndex BrowserFolderModel::revealPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    Node* node = top_.get();
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        Node* next = node->child(part);
        if (!next) {
            // A folder already read without this name is not given an invented row. It is read
            // again, and the caller gets an invalid index for now.
            if (node->loaded) {
                refresh(node);
                return {};
            }
            // Taken on trust until the folder above is read; it goes then if it is not there.
            auto at = std::lower_bound(node->children.begin(), node->children.end(), part,
                                       [this](const std::unique_ptr<Node>& n, const QString& key) {
                                           // The placeholder never counts as smaller, so it stays
                                           // behind the real rows and the search still sees an
                                           // ordered range.
                                           return !n->placeholder && lessThan(n->name, key);
                                       });
            const int row = int(at - node->children.begin());
            beginInsertRows(indexOfNode(node), row, row);
            auto child = std::make_unique<Node>();
            child->name = part;
            child->parent = node;
            next = child.get();
            node->children.insert(at, std::move(child));
            node->renumber();
            endInsertRows();
        }
        // Called for every folder on the way but not for the last. On a fresh model "/home/music"
        // starts reads of "/" and "/home" and leaves "music" unread; setRootPath adds that read.
        load(node);
        node = next;
    }
    return indexOfNode(node);
}

QModelIndex BrowserFolderModel::setRootPath(const QString& path)
{
    const QModelIndex index = revealPath(path);
    if (Node* node = nodeOf(index))
        load(node);
    return index;
}

QString BrowserFolderModel::filePath(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    // The placeholder gives an empty path, so it cannot be taken for a folder, though fileName
    // does return its text.
    return node && !node->placeholder ? pathOf(node) : QString();
}

QString BrowserFolderModel::fileName(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->name : QString();
}

void BrowserFolderModel::setFrozen(bool frozen)
{
    frozen_ = frozen;
    // Thawing sorts only if a row was appended while frozen, so moving the mouse in and out of an
    // unchanged tree costs nothing.
    if (!frozen_ && sortPending_) {
        sortPending_ = false;
        sortAll();
    }
}

void BrowserFolderModel::sortAll()
{
    // Sent before the persistent indexes are fetched, as views may create more of them in answer
    // to it.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<Node*> nodes;
    for (const QModelIndex& index : before)
        nodes.push_back(nodeOf(index));
    std::vector<Node*> todo{top_.get()};
    while (!todo.empty()) {
        Node* node = todo.back();
        todo.pop_back();
        std::stable_sort(node->children.begin(), node->children.end(),
                         [this](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                             return lessThan(a->name, b->name);
                         });
        node->renumber();
        for (const auto& child : node->children)
            if (child->loaded)
                todo.push_back(child.get());
    }
    QModelIndexList after;
    for (size_t i = 0; i < nodes.size(); ++i)
        after.push_back(nodes[i] ? createIndex(nodes[i]->row, before[int(i)].column(), nodes[i]) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void BrowserFolderModel::freezeWhileHovered(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool BrowserFolderModel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
        setFrozen(true);
    else if (event->type() == QEvent::Leave)
        setFrozen(false);
    // The event is passed on, so the watched widget still gets its own enter and leave handling.
    return QAbstractItemModel::eventFilter(watched, event);
}

QModelIndex BrowserFolderModel::index(int row, int column, const QModelIndex& parent) const
{
    // Negative rows are refused here, before the cast to size_t below would turn them into huge
    // values.
    if (column != 0 || row < 0)
        return {};
    // The invisible root has exactly one row, the "/" folder, which is why rowCount gives 1 for an
    // invalid parent.
    if (!parent.isValid())
        return row == 0 ? indexOfNode(top_.get()) : QModelIndex();
    Node* node = nodeOf(parent);
    if (size_t(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex BrowserFolderModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    return node && node->parent ? indexOfNode(node->parent) : QModelIndex();
}

int BrowserFolderModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int BrowserFolderModel::columnCount(const QModelIndex&) const { return 1; }

QVariant BrowserFolderModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return node->name;
    if (node->placeholder) {
        if (role == Qt::FontRole) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    }
    // Only "/" has no parent, so it alone gets the drive icon.
    if (role == Qt::DecorationRole)
        return node->parent ? folderIcon_ : driveIcon_;
    return {};
}

Qt::ItemFlags BrowserFolderModel::flags(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    if (node && node->placeholder)
        return Qt::NoItemFlags;  // nothing to click: the folder is on its way
    return QAbstractItemModel::flags(index);
}

bool BrowserFolderModel::hasChildren(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (node && node->placeholder)
        return false;
    // Not read yet: it may have some, as a folder can.
    return !node || !node->loaded || !node->children.empty();
}

bool BrowserFolderModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    // The same three conditions as in load, so a view is not invited to fetch what load would
    // refuse.
    return node && !node->loaded && !node->loading && !node->placeholder;
}

void BrowserFolderModel::fetchMore(const QModelIndex& parent)
{
    if (Node* node = nodeOf(parent))
        load(node);
}

} // namespace kalmora
