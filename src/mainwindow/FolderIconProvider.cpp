#include "mainwindow/FolderIconProvider.h"

#include "platform/ui/Ribbon.h"

#include <QFileInfo>

namespace kalmora {

FolderIconProvider::FolderIconProvider()
    : folder_(ThemeIcon("folder")), drive_(ThemeIcon("drive-harddisk")), file_(ThemeIcon("text-x-generic"))
{
}

QIcon FolderIconProvider::icon(IconType type) const
{
    switch (type) {
    case Computer:
    case Drive:
        return drive_;
    case File:
        return file_;
    default:
        return folder_;
    }
}

QIcon FolderIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return drive_;
    return info.isDir() ? folder_ : file_;
}

QString FolderIconProvider::type(const QFileInfo& info) const
{
    // The tree hides the type column; a fixed text spares the MIME look-up per entry.
    return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
}

} // namespace kalmora
