#pragma once
// A one-line label that cuts its text with an ellipsis instead of widening the
// window; text() keeps the whole text. Also gives the view pages their caption bar look.

#include <QLabel>

namespace kalmora {

class ThumbElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ThumbElidedLabel(QWidget* parent = nullptr);

    // The gradient caption bar above a view page.
    static void styleAsCaptionBar(QLabel* label);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kalmora
