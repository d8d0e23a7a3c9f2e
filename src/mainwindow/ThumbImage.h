#pragma once
// One thumbnail of the thumbnail page: a T x T square showing a fitted bitmap in
// its centre over a background that tells whether its row is selected.

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace kalmora {

class ThumbImage : public QWidget {
    Q_OBJECT
public:
    ThumbImage(int index, int size, QWidget* parent);

    int index() const { return index_; }
    void setBitmap(const QImage& bitmap);
    const QPixmap& bitmap() const { return bitmap_; }

    // Background colour for the square, or none (page not shown).
    std::function<std::optional<QColor>(int index)> paintBackground;

signals:
    void pressed(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    QPixmap bitmap_;
};

} // namespace kalmora
