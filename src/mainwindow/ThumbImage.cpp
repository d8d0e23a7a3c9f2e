/*
 * Paints one bitmap in a fixed square and passes mouse presses on as signals carrying the index
 * given at construction.
 */
#include "mainwindow/ThumbImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace kalmora {

ThumbImage::ThumbImage(int index, int size, QWidget* parent) : QWidget(parent), index_(index)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ThumbImage::setBitmap(const QImage& bitmap)
{
    bitmap_ = QPixmap::fromImage(bitmap);
    update();
}

void ThumbImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (paintBackground) {
        // Without a colour the square is left unfilled.
        if (const std::optional<QColor> colour = paintBackground(index_))
            painter.fillRect(rect(), *colour);
    }
    if (bitmap_.isNull())
        return;
    // Centred and proportional; shrunk if ever larger than the square, never enlarged.
    QSize target = bitmap_.size();
    // In a 150 square, a 300 x 200 bitmap becomes 150 x 100 at (0, 25), while a 100 x 60 one keeps
    // its size at (25, 45).
    if (target.width() > width() || target.height() > height())
        target.scale(size(), Qt::KeepAspectRatio);
    const QRect at(QPoint((width() - target.width()) / 2, (height() - target.height()) / 2), target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(at, bitmap_);
}

void ThumbImage::mousePressEvent(QMouseEvent* event)
{
    emit pressed(index_, event->button(), event->modifiers());
}

// The base handler would forward to mousePressEvent(); leaving it out means a double click emits
// pressed once, for its first press.
void ThumbImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(index_);
}

} // namespace kalmora
