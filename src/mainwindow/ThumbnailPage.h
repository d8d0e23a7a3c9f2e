#pragma once
// Page 2 of the view notebook: FileList one page at a time as a grid of square
// thumbnails, with Back/Next paging, nine sizes and click, Ctrl-click and double click.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;

namespace kalmora {

class MainContext;
class ThumbElidedLabel;
class ThumbImage;
class ThumbnailLoader;
struct ThumbResult;
class ThumbGrid;

class ThumbnailPage : public QWidget {
    Q_OBJECT
public:
    ThumbnailPage(MainContext& main, QWidget* parent = nullptr);
    ~ThumbnailPage() override;

    // Starts filling the page in: thumbnails arrive from the loader in index order and
    // pageBuilt follows the last one. Asked again meanwhile, it starts over.
    void BuildThumbnailPage();
    void setHeader(const QString& text);
    void setPageLabel(const QString& text);
    QMenu* popThumbSize();

    // W x H of the page: the scroll box beside its vertical scroll bar.
    QSize pageBox() const;
    // Thumbnails that fit the scroll box at the current size.
    int pageCapacity() const;
    bool isBuilding() const { return building_; }

    QString header() const;
    QString pageLabel() const;
    QScrollArea* sbThumbs() const { return sbThumbs_; }
    QWidget* pnlThumbs() const { return pnlThumbs_; }
    QToolBar* tbThumbs() const { return tbThumbs_; }
    QList<ThumbImage*> thumbnails() const;

    // Colour of a thumbnail's square: only while the thumbnail page is shown.
    std::optional<QColor> imgDummyPaintBackground(int index) const;

    static constexpr int ClickWaitMs = 500;

signals:
    void pageBuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void btnThumbsBackClick();
    void btnThumbsNextClick();
    void mnuThumbSizeClick(int size);
    void actThumbsRefreshExecute();
    void imgDummyMouseDown(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void imgClick(int index);
    void imgDummyDblClick(int index);

private:
    int thumbSize();                 // FThumbSize, a stored value of 0 or below read as 150
    void startBuild();
    void addThumbnail(const ThumbResult& result);
    void finishBuild();
    int pagingCapacity() const;
    void discardPanel();
    void finishClick();
    void flushPendingClick();
    void showSizeOf(int index);
    void cancelPendingClick();
    void syncSizeMenu();
    void repaintPanel();

    MainContext& main_;
    ThumbElidedLabel* lblThumbHeader_;
    QToolBar* tbThumbs_;
    QScrollArea* sbThumbs_;
    QPointer<QWidget> pnlThumbs_;
    QWidget* pnlThumbIndex_;
    QPushButton* btnThumbsBack_;
    ThumbElidedLabel* lblThumbIndex_;
    QPushButton* btnThumbsNext_;
    QMenu* popThumbSize_;
    QActionGroup* sizeGroup_;
    ThumbnailLoader* loader_;
    // The page being filled in: where the next thumbnail goes, and what it will show.
    std::unique_ptr<ThumbGrid> grid_;
    int buildThumb_ = 0;
    QString builtLabel_;
    QTimer clickTimer_;
    int pendingClick_ = -1;
    std::uint64_t headerJob_ = 0;
    int builtCapacity_ = -1;
    QSize builtBox_;
    bool builtHidden_ = false;
    bool rebuildOnShow_ = false;   // capacity of the page on show, -1 before the first
    bool building_ = false;
};

} // namespace kalmora
