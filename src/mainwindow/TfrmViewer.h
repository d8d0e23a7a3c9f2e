#pragma once
// The full-screen viewer: the picture fitted to the screen (never enlarged), or at its real
// size scrolled when larger. The arrow and page keys step through the list, with the pictures
// around the current one decoded ahead in the cache it shares with the gallery; Ctrl with the
// plus/equals key switches to the real size and back. Escape, a double click on the picture
// or Close end it.

#include "workspace/PrefetchCache.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kalmora {

class PictureAnimator;

class TfrmViewer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmViewer(QWidget* parent = nullptr);
    ~TfrmViewer() override;

    // The box a viewer opened over parent fits its pictures into.
    static QSize pictureBox(QWidget* parent);

    // The list to step through, the cache to take its pictures from and the index shown first.
    void setList(PrefetchCache* cache, QStringList paths, int index);
    void showPicture(const PictureHandle& picture, int index = -1);

    QLabel* imgViewer() const { return imgViewer_; }
    QPushButton* btnClose() const { return btnClose_; }
    int currentIndex() const { return index_; }
    int shownIndex() const { return shownIndex_; }
    bool realSize() const { return realSize_; }
    bool decoding() const { return cache_ && cache_->waiting(const_cast<TfrmViewer*>(this)); }

public slots:
    void imgViewerClick();
    void step(int direction);
    void toggleRealSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void request();
    void aimAround();
    QSize box() const;

    QScrollArea* scroll_;
    QLabel* imgViewer_;
    PictureAnimator* animator_;
    QPushButton* btnClose_;
    PrefetchCache* cache_ = nullptr;
    QStringList paths_;
    int index_ = -1;        // asked for by the last key
    int shownIndex_ = -1;   // on show
    int direction_ = 1;
    bool realSize_ = false;
    int probed_ = -1;       // a picture of the list whose first frame is still to be painted
};

} // namespace kalmora
