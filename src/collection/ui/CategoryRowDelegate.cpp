/*
 * Paints and sizes one list row at a time. sizeHint fixes the row height, and paint lays its parts
 * over each other in order: band, icon, frame when selected, then the text.
 */
#include "collection/ui/CategoryRowDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace kalmora {

CategoryRowDelegate::CategoryRowDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // The style's directory icon stands in when the icon theme has no folder-pictures.
    icon_ = QIcon::fromTheme(QStringLiteral("folder-pictures"),
                             QApplication::style()->standardIcon(QStyle::SP_DirIcon));
}

QColor CategoryRowDelegate::rowColor(int row)
{
    return row % 2 == 0 ? QColor(222, 232, 245) : QColor(199, 216, 237);
}

void CategoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    // The view uses one painter for many rows, so the pen and font set here must be undone by
    // restore().
    painter->save();
    painter->fillRect(r, rowColor(index.row()));
    icon_.paint(painter, QRect(r.left(), r.top(), kIconSize, kIconSize));

    // The bands stay as they are; the selected row shows a frame and a bold name, so the
    // user can see which category the add and remove commands will use.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
        // A one-pixel outline falls one pixel beyond the right and bottom of its rectangle, hence
        // the -1s.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    QFont font = option.font;
    font.setPixelSize(13);
    font.setBold(selected);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QFontMetrics fm(font);
    const int x = r.left() + kIconSize + 5;
    // drawText wants the baseline, so the ascent is added below. With height 20 and font height
    // 16, top is 2 pixels down.
    const int top = r.top() + r.height() / 2 - fm.height() / 2;
    painter->drawText(QPoint(x, top + fm.ascent()), index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize CategoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(kRowHeight);
    return s;
}

} // namespace kalmora
