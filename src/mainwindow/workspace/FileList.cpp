/*
 * Presents a vector of file rows as a flat table model with name, path, type and tags. The rows
 * are changed only between the model's begin and end signals, or between the layout signals when
 * sorting, so that attached views stay in step. Display text, tooltips and sort keys all draw on
 * columnText, which picks the field for a column.
 */
#include "mainwindow/workspace/FileList.h"

#include "platform/QtBridge.h"

#include <QBrush>
#include <QCollator>
#include <QColor>
#include <algorithm>
#include <numeric>

namespace kalmora {

namespace {

// Returns a reference into the row, so it is valid only while that row stays in place. A column
// not listed falls back to the file name.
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

void FileList::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// Takes over the whole list at once. The reset makes views drop their selection and current item,
// unlike append, which leaves them alone.
void FileList::setRows(std::vector<FileRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void FileList::append(FileRow row)
{
    // The new row's index is the count before the insertion, and views must be told of it before
    // rows_ grows.
    const int at = count();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

// Sorts a list of indexes rather than the rows, so each FileRow is moved just once at the end.
// Case is ignored and the sort is stable: rows with equal keys keep their order, so sorting by
// name and then by type leaves names in order within each type.
void FileList::sortByColumn(int column)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Convert each text once; the comparison runs n log n times.
    std::vector<QString> keys;
    keys.reserve(rows_.size());
    for (const FileRow& r : rows_)
        keys.push_back(column == ColPath ? pathToQ(r.folder) : toQ(columnText(r, column)));
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return collator.compare(keys[a], keys[b]) < 0; });

    emit layoutAboutToBeChanged();
    std::vector<FileRow> sorted;
    sorted.reserve(rows_.size());
    // With order {2, 0, 1} the old row 2 comes first. Each index occurs once, so no row is moved
    // from twice.
    for (size_t i : order)
        sorted.push_back(std::move(rows_[i]));
    rows_ = std::move(sorted);
    emit layoutChanged();
}

int FileList::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children; answering 0 for a real row keeps the model a table and
    // not a tree.
    return parent.isValid() ? 0 : count();
}

int FileList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileList::data(const QModelIndex& index, int role) const
{
    // Guards the row access below against indexes that views may still hold after the list has
    // shrunk.
    if (!index.isValid() || !validIndex(index.row()))
        return {};
    const FileRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == ColName || index.column() == ColPath)
            return pathToQ(columnText(r, index.column()));
        return toQ(columnText(r, index.column()));
    case Qt::BackgroundRole:
        // Alternating row colours of the list view, by the row's index parity.
        return QBrush(index.row() % 2 ? QColor(199, 216, 237) : QColor(222, 232, 245));
    case Qt::TextAlignmentRole:
        if (index.column() == ColType)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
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
    static const char* const names[] = {"File Name", "Path", "Type", "Tags"};
    return section >= 0 && section < ColumnCount ? QString(names[section]) : QVariant{};
}

} // namespace kalmora
