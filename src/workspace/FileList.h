#pragma once
// FileList: the working list of pictures, the rows of the list view in display order.

#include "pictures/FileRow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <string>
#include <vector>

namespace kalmora {

// Columns: "File Name", "Path", "Type", "Tags".
class FileList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName = 0, ColPath = 1, ColType = 2, ColTags = 3, ColumnCount = 4 };

    using QAbstractTableModel::QAbstractTableModel;

    int count() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    bool validIndex(int i) const { return i >= 0 && i < count(); }
    const FileRow& row(int i) const { return rows_.at(static_cast<size_t>(i)); }
    std::string fullPath(int i) const { return row(i).fullPath(); }
    const std::vector<FileRow>& rows() const { return rows_; }

    void clear();
    void setRows(std::vector<FileRow> rows);
    void append(FileRow row);  // producers build through this; emits row insertion
    void appendRows(std::vector<FileRow> rows);  // one insertion for a batch
    // Room for rows still to come: a long list then never moves its rows while it grows.
    void reserve(size_t rows) { rows_.reserve(rows); }
    // A row's Tags cell changed (the row was tagged); only that cell is redrawn.
    void setTags(int row, std::string tags);

    // Ascending by the column's text, without regard to case in the user's locale; stable.
    void sortByColumn(int column);
    // Are the rows in the order sortByColumn(column) would give them?
    bool isSortedBy(int column) const;

    // Small icon of a row by the source number of its list (from the icon theme).
    static QIcon sourceIcon(int icon);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QString> sortKeys(int column) const;

    std::vector<FileRow> rows_;
};

} // namespace kalmora
