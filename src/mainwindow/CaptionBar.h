#pragma once
// Gradient caption bar over a panel ("Browser", "List View").

#include <QLabel>

namespace kalmora {

inline QLabel* captionBar(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // file names may look like markup
    label->setObjectName("lblCaption");
    label->setFixedHeight(24);
    label->setStyleSheet("QLabel { color: white; font-weight: bold; padding-left: 8px;"
                         " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b86bd, stop:1 #2f5a92);"
                         " border-bottom: 1px solid #244a7a; }");
    return label;
}

} // namespace kalmora
