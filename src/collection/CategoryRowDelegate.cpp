/*
 * Paints each row of a list as a tinted band, alternating between two blues by row number, with a
 * folder icon at the left and the item's display text beside it. Row height is fixed, while the
 * width still comes from the base class.
 */
#include "collection/CategoryRowDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace kalmora {

CategoryRowDelegate::CategoryRowDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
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
    painter->save();
    painter->fillRect(r, rowColor(index.row()));
    icon_.paint(painter, QRect(r.left(), r.top(), kIconSize, kIconSize));

    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QFontMetrics fm(font);
    const int x = r.left() + kIconSize + 5;
    const int top = r.top() + r.height() / 2 - fm.height() / 2;
    // With a QPoint, drawText places the baseline there, not the top of the text, so the ascent is
    // added to the centred top edge.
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
