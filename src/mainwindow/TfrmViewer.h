#pragma once
// The full-screen viewer: the picture at its real size, scrolled when larger than
// the screen. Escape, a double click on the picture or Close end it.

#include "pictures/PictureFormats.h"

#include <QDialog>
#include <QImage>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kalmora {

class PictureAnimator;

class TfrmViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewer(QWidget* parent = nullptr);

    struct Picture {
        QImage image;                        // null when it could not be read
        std::vector<AnimationFrame> frames;  // more than one for a picture that animates
        QString error;
    };
    // At its own size: a camera RAW file is developed from its sensor data, not its preview.
    // Reads the file: call it on a worker.
    static Picture read(const QString& path);
    void showPicture(Picture picture);

    QLabel* imgViewer() const { return imgViewer_; }
    QPushButton* btnClose() const { return btnClose_; }

public slots:
    void imgViewerClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QScrollArea* scroll_;
    QLabel* imgViewer_;
    PictureAnimator* animator_;
    QPushButton* btnClose_;
};

} // namespace kalmora
