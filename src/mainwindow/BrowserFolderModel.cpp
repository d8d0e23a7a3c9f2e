#include "mainwindow/BrowserFolderModel.h"

#include <QEvent>
#include <QWidget>

namespace kalmora {

void BrowserFolderModel::sort(int column, Qt::SortOrder order)
{
    column_ = column;
    order_ = order;
    if (frozen_) {
        sortPending_ = true;
        return;
    }
    QFileSystemModel::sort(column, order);
}

void BrowserFolderModel::setFrozen(bool frozen)
{
    frozen_ = frozen;
    if (!frozen_ && sortPending_) {
        sortPending_ = false;
        QFileSystemModel::sort(column_, order_);
    }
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
    return QFileSystemModel::eventFilter(watched, event);
}

} // namespace kalmora
