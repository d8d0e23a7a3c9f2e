/*
 * Reports a width of zero in both size hints, so a long text never widens the layout, and shortens
 * the text at paint time to whatever width the label was given.
 */
#include "mainwindow/ThumbElidedLabel.h"

#include <QPainter>

namespace kalmora {

ThumbElidedLabel::ThumbElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ThumbElidedLabel::styleAsCaptionBar(QLabel* label)
{
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e6eef8, stop:1 #b9cde6);"
        " color: #15355c; font-weight: bold; padding: 4px 8px; border-bottom: 1px solid #9fb6d4; }"));
    label->setMinimumHeight(26);
}

QSize ThumbElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ThumbElidedLabel::sizeHint() const
{
    return {0, QLabel::sizeHint().height()};
}

void ThumbElidedLabel::paintEvent(QPaintEvent* event)
{
    // Skips QLabel's own painting, which would draw the whole text under the shortened one; only
    // the frame comes from the base class.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace kalmora
