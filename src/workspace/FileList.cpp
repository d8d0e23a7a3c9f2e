/*
 * Holds the file rows of the list and serves them to Qt views as a flat table of name, path, type
 * and tags. Each method that changes rows_ wraps or follows the change with the matching model
 * signal, which views need to stay in step. Sorting reorders the rows themselves, using text keys
 * made beforehand, and then carries held indexes over to the new places. Display, tooltip and sort
 * texts all start from columnText.
 */
#include "workspace/FileList.h"

#include "workspace/ToolTipText.h"

#include "platform/QtBridge.h"

#include <QBrush>
#include <QCollator>
#include <QColor>
#include <QHash>
#include <algorithm>
#include <numeric>

namespace kalmora {

namespace {

// Returns a reference into the row, so it is good only while that row stays unchanged. Column
// numbers not listed fall back to the file name.
const std::string& columnText(const FileRow& r, int column)
{
    switch (column) {
    case FileList::ColPath: return r.folder;
    case FileList::ColType: return r.type;
    case FileList::ColTags: return r.tags;
    default: return r.fileName;
    }
}

} // namespace

// Looks each code up in the theme once and then answers from the cache. Codes not listed in the
// switch get the general picture icon.
QIcon FileList::sourceIcon(int icon)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(icon);
    if (it != cache.end())
        return *it;
    const char* name = "image-x-generic";  // browser folder, drop, category, selection, renamer
    switch (icon) {
    case 2: name = "folder"; break;              // directory list
    case 4: name = "package-x-generic"; break;   // set or BrowseAdd file
    case 5: name = "system-search"; break;       // search, collated favorites
    case 6: name = "text-x-generic"; break;      // text list
    case 7: name = "bookmark-new"; break;        // tag
    default: break;
    }
    // The window picks the icon theme at start-up; the model itself stays free of widgets.
    return *cache.insert(icon, QIcon::fromTheme(QString::fromLatin1(name)));
}

void FileList::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FileList::setRows(std::vector<FileRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void FileList::append(FileRow row)
{
    const int at = count();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void FileList::appendRows(std::vector<FileRow> rows)
{
    // With no rows the last index would come before the first, which beginInsertRows does not
    // allow. Both ends are inclusive: 3 rows added to 10 are announced as 10 to 12.
    if (rows.empty())
        return;
    const int at = count();
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

// A row out of range is ignored. The list is not sorted again, even if it was in order by tags.
void FileList::setTags(int row, std::string tags)
{
    if (!validIndex(row))
        return;
    rows_[size_t(row)].tags = std::move(tags);
    const QModelIndex cell = index(row, ColTags);
    emit dataChanged(cell, cell);
}

namespace {

// Shared by isSortedBy and sortByColumn, so both agree on the order. Names that differ only in
// case compare as equal.
QCollator sortCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

std::vector<QString> FileList::sortKeys(int column) const
{
    // Convert each text once; the comparison runs n log n times.
    std::vector<QString> keys;
    keys.reserve(rows_.size());
    for (const FileRow& r : rows_)
        keys.push_back(column == ColPath ? pathToQ(r.folder) : toQ(columnText(r, column)));
    return keys;
}

// Comparing neighbours is enough. Equal texts count as sorted, and so does a list of no rows or
// one.
bool FileList::isSortedBy(int column) const
{
    const QCollator collator = sortCollator();
    const std::vector<QString> keys = sortKeys(column);
    for (size_t i = 1; i < keys.size(); ++i)
        if (collator.compare(keys[i - 1], keys[i]) > 0)
            return false;
    return true;
}

// Ascending only. The keys are taken while rows_ is still whole, since the loop below moves the
// texts out of it.
void FileList::sortByColumn(int column)
{
    const QCollator collator = sortCollator();
    const std::vector<QString> keys = sortKeys(column);
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stable, so rows with equal keys keep their earlier order: sorting by name and then by path
    // leaves names in order within each folder.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return collator.compare(keys[a], keys[b]) < 0; });

    // Must come before the rows move and before persistentIndexList() is read: selection models
    // answer this signal by turning their ranges into persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<FileRow> sorted;
    sorted.reserve(rows_.size());
    // The inverse of order. Names c, a, b give order 1, 2, 0 and newRowOf 2, 0, 1, so an index
    // held on c goes from row 0 to row 2.
    std::vector<int> newRowOf(rows_.size());
    for (size_t k = 0; k < order.size(); ++k) {
        sorted.push_back(std::move(rows_[order[k]]));
        newRowOf[order[k]] = int(k);
    }
    rows_ = std::move(sorted);
    // Selections and other held indexes follow their rows to the new places.
    const QModelIndexList held = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(held.size());
    for (const QModelIndex& index : held)
        moved.push_back(index.isValid() ? createIndex(newRowOf[size_t(index.row())], index.column()) : index);
    changePersistentIndexList(held, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A valid parent means a cell, and cells have no children in a flat table.
int FileList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int FileList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validIndex(index.row()))
        return {};
    const FileRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColName || index.column() == ColPath)
            return pathToQ(columnText(r, index.column()));
        return toQ(columnText(r, index.column()));
    case Qt::ToolTipRole:
        // Built from the cell's own display text, so the path conversion above applies here too.
        return ToolTipText(data(index, Qt::DisplayRole).toString());
    case Qt::BackgroundRole:
        // Alternating row colours of the list view, by the row's index parity.
        return QBrush(index.row() % 2 ? QColor(199, 216, 237) : QColor(222, 232, 245));
    case Qt::TextAlignmentRole:
        if (index.column() == ColType)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (index.column() == ColName)
            return sourceIcon(r.icon);
        return {};
    case Qt::UserRole:
        return r.icon;
    default:
        return {};
    }
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Must stay in the order of the column numbers, with ColumnCount entries, as section picks the
    // name directly.
    static const char* const names[] = {"File Name", "Path", "Type", "Tags"};
    return section >= 0 && section < ColumnCount ? QString(names[section]) : QVariant{};
}

} // namespace kalmora
