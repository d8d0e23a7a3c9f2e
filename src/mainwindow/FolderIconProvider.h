#pragma once
// Icons of the folder tree, looked up once: the tree shows only folders, and asking the
// icon theme for every entry that changes (a busy /tmp) costs a file look-up each time.

#include <QAbstractFileIconProvider>
#include <QIcon>

namespace kalmora {

class FolderIconProvider : public QAbstractFileIconProvider {
public:
    FolderIconProvider();
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QIcon folder_, drive_, file_;
};

} // namespace kalmora
