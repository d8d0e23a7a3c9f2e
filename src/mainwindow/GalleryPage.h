#pragma once
// Page 1 of the view notebook: one picture of FileList at a time, Back/Next with
// wrap-around, a zoom menu, and a click that opens the full-screen viewer. The pictures
// around the current one are decoded ahead at the size they are shown (see PrefetchCache).

#include "workspace/ActionIds.h"
#include "workspace/PrefetchCache.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace kalmora {

class MainContext;
class GalleryImage;
class PictureAnimator;

class GalleryPage : public QWidget {
    Q_OBJECT
public:
    GalleryPage(MainContext& main, QWidget* parent = nullptr);
    ~GalleryPage() override;

    void DisplayPicture(int index);
    void setHeader(const QString& text);
    QMenu* popGalleryZoom();
    // Loads a picture file straight into imgGallery (on a worker), captions untouched; a
    // failure leaves what was shown.
    void loadPictureDirect(const QString& path);
    // Is a picture being read for the page? The one before stays on show meanwhile.
    bool decoding() const { return prefetch_->waiting(const_cast<GalleryPage*>(this)); }
    // Is the viewer's picture being read?
    bool openingViewer() const { return prefetch_->waiting(viewerOpener_); }
    // The pictures decoded ahead, shared with the viewer.
    PrefetchCache& prefetch() const { return *prefetch_; }
    // Decodes the neighbours of index ahead, at the size the page shows them: when another
    // view hands the user over to the gallery.
    void prefetchAround(int index);
    // The box pictures are decoded into for the page; empty: at their own size.
    QSize pictureBox() const;

    // Zoom sizes of the menu entries by tag: 0 real, 1 half, 2 quarter, 3 double, 4 triple.
    static QSize zoomedSize(QSize picture, int tag);

    QWidget* imgGallery() const;
    QSize pictureSize() const { return shownSize_; }   // the picture's own, not the decoded one
    QSize decodedSize() const { return picture_.size(); }
    int shownIndex() const { return shownIndex_; }
    QString header() const;
    QString positionLabel() const;
    int zoomTag() const { return zoomTag_; }   // -1 while the picture fills the page

public slots:
    void btnBackClick();
    void btnNextClick();
    void actGalleryStretchExecute();
    void mnuGalleryZoomClick(int tag);
    void imgGalleryDblClick();   // a click on the picture opens the viewer

private:
    bool stretchChecked();
    void setStretchChecked(bool checked);
    void applyLayout();
    void addZoomEntry(ActionId id, int tag);
    // Reads path on a worker (or takes it decoded ahead) and shows it; name empty: straight
    // from a file, captions untouched.
    void decode(const QString& path, const QString& name, int index);
    void aimAround(int index);
    void refit();
    void stepTo(int index);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    MainContext& main_;
    QLabel* lblHeader_;
    QToolBar* tbGallery_;
    QToolButton* btnZoomLevelDropdown_;
    QScrollArea* scroll_;
    GalleryImage* imgGallery_;
    QPushButton* btnBack_;
    QLabel* lblGallery_;
    QPushButton* btnNext_;
    QMenu* popGalleryZoom_;
    QActionGroup* zoomGroup_;
    void showDecoded(const PictureHandle& picture, const QString& name, int index);
    void openViewer(const PictureHandle& picture, int index);

    PrefetchCache* prefetch_;
    QObject* viewerOpener_;   // the viewer's picture is asked for apart from the page's own
    QImage picture_;
    QSize shownSize_{0, 0};
    QSize box_;               // what picture_ was decoded into
    int shownIndex_ = -1;
    int direction_ = 1;
    int zoomTag_ = -1;
    PictureAnimator* animator_;   // plays animated GIF and WebP
};

} // namespace kalmora
