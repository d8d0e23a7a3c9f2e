#pragma once
// The full-screen viewer: the picture at its real size, scrolled when larger than
// the screen. Escape, a double click on the picture or Close end it.

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kalmora {

class PictureAnimator;

class TfrmViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewer(QWidget* parent = nullptr);

    // At its own size: a camera RAW file is developed from its sensor data, not its preview.
    bool loadPicture(const QString& path, QString* error = nullptr);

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
