#include "mainwindow/GalleryPage.h"

#include "mainwindow/PictureAnimator.h"
#include "workspace/FlipProbe.h"
#include "workspace/JobRunner.h"

#include "mainwindow/TfrmViewer.h"
#include "mainwindow/ThumbElidedLabel.h"
#include "workspace/MainContext.h"
#include "pictures/PictureReader.h"
#include "platform/ui/Dialogs.h"
#include "platform/QtBridge.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace kalmora {

// The picture control. Fit: centred, scaled down to the area, never enlarged.
// Real: centred at its own size (the scroll area scrolls). Zoom: stretched to the
// control's size from the top left.
class GalleryImage : public QWidget {
public:
    enum class Mode { Fit, Real, Zoom };

    explicit GalleryImage(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Click to open in viewer"));
    }

    // index: the list's picture now on show, for the flip probe (-1: a frame of the same one).
    void setPicture(const QImage& image, int index = -1)
    {
        pixmap_ = QPixmap::fromImage(image);
        scaled_ = {};
        probed_ = index;
        update();
    }

    void setMode(Mode mode)
    {
        mode_ = mode;
        update();
    }
    Mode mode() const { return mode_; }
    QSize pictureSize() const { return pixmap_.size(); }

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (pixmap_.isNull())
            return;
        QPainter painter(this);
        if (mode_ == Mode::Zoom) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(rect(), pixmap_);
            return;
        }
        QSize target = pixmap_.size();
        if (mode_ == Mode::Fit && (target.width() > width() || target.height() > height()))
            target.scale(size(), Qt::KeepAspectRatio);
        if (target.isEmpty())
            return;
        if (target != pixmap_.size()) {
            // Scaling a large picture smoothly is slow; keep the result until the size changes.
            if (scaled_.size() != target)
                scaled_ = pixmap_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap((width() - target.width()) / 2, (height() - target.height()) / 2, scaled_);
        } else {
            painter.drawPixmap((width() - target.width()) / 2, (height() - target.height()) / 2, pixmap_);
        }
        if (probed_ >= 0)
            FlipProbe::frame(std::exchange(probed_, -1));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

private:
    QPixmap pixmap_;
    QPixmap scaled_;
    Mode mode_ = Mode::Fit;
    int probed_ = -1;
};

namespace {
const QColor kPanelColour(199, 216, 237);
}

GalleryPage::GalleryPage(MainContext& main, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("pgGallery"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lblHeader_ = new ThumbElidedLabel(this);
    lblHeader_->setObjectName(QStringLiteral("lblHeader"));
    ThumbElidedLabel::styleAsCaptionBar(lblHeader_);
    layout->addWidget(lblHeader_);

    tbGallery_ = new QToolBar(this);
    tbGallery_->setObjectName(QStringLiteral("tbGallery"));
    tbGallery_->setIconSize(QSize(22, 22));
    tbGallery_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbGallery_->addAction(main_.action(ActionId::actGalleryCopyTo));
    tbGallery_->addAction(main_.action(ActionId::actGalleryMoveTo));
    tbGallery_->addSeparator();
    tbGallery_->addAction(main_.action(ActionId::actFileTrash));
    tbGallery_->addAction(main_.action(ActionId::actGalleryDeleteCurrent));
    tbGallery_->addSeparator();
    QAction* stretch = main_.action(ActionId::actGalleryStretch);
    tbGallery_->addAction(stretch);
    connect(stretch, &QAction::toggled, this, [this] {
        if (zoomTag_ < 0)
            applyLayout();
    });

    popGalleryZoom_ = new QMenu(this);
    popGalleryZoom_->setObjectName(QStringLiteral("popGalleryZoom"));
    zoomGroup_ = new QActionGroup(this);
    zoomGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The entries are actions of the window's table; each carries its tag for the shared handler.
    addZoomEntry(ActionId::mnuGalleryZoomQuarter, 2);
    addZoomEntry(ActionId::mnuGalleryZoomHalf, 1);
    popGalleryZoom_->addSeparator();
    addZoomEntry(ActionId::mnuGalleryZoomReal, 0);
    popGalleryZoom_->addSeparator();
    addZoomEntry(ActionId::mnuGalleryZoomDouble, 3);
    addZoomEntry(ActionId::mnuGalleryZoomTriple, 4);

    btnZoomLevelDropdown_ = new QToolButton(tbGallery_);
    btnZoomLevelDropdown_->setObjectName(QStringLiteral("btnZoomLevelDropdown"));
    btnZoomLevelDropdown_->setText(QStringLiteral("Zoom"));
    btnZoomLevelDropdown_->setIcon(QIcon::fromTheme(QStringLiteral("zoom-in")));
    btnZoomLevelDropdown_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnZoomLevelDropdown_->setMenu(popGalleryZoom_);
    btnZoomLevelDropdown_->setPopupMode(QToolButton::InstantPopup);
    tbGallery_->addWidget(btnZoomLevelDropdown_);
    layout->addWidget(tbGallery_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbGallery"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    QPalette pal = scroll_->palette();
    pal.setColor(QPalette::Window, kPanelColour);
    scroll_->setPalette(pal);
    scroll_->setBackgroundRole(QPalette::Window);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->viewport()->setPalette(pal);
    imgGallery_ = new GalleryImage(scroll_);
    animator_ = new PictureAnimator(this);
    imgGallery_->setObjectName(QStringLiteral("imgGallery"));
    imgGallery_->onClick = [this] { imgGalleryDblClick(); };
    scroll_->setWidget(imgGallery_);
    scroll_->setWidgetResizable(true);
    layout->addWidget(scroll_, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlGalleryNav"));
    bottom->setFixedHeight(32);
    auto* nav = new QHBoxLayout(bottom);
    nav->setContentsMargins(4, 2, 4, 2);
    btnBack_ = new QPushButton(QStringLiteral("&Back"), bottom);
    btnBack_->setObjectName(QStringLiteral("btnBack"));
    lblGallery_ = new QLabel(bottom);
    lblGallery_->setObjectName(QStringLiteral("lblGallery"));
    lblGallery_->setAlignment(Qt::AlignCenter);
    btnNext_ = new QPushButton(QStringLiteral("&Next"), bottom);
    btnNext_->setObjectName(QStringLiteral("btnNext"));
    nav->addWidget(btnBack_);
    nav->addWidget(lblGallery_, 1);
    nav->addWidget(btnNext_);
    layout->addWidget(bottom);

    connect(btnBack_, &QPushButton::clicked, this, &GalleryPage::btnBackClick);
    connect(btnNext_, &QPushButton::clicked, this, &GalleryPage::btnNextClick);
    // The arrow and page keys step while the page or a control on it has the focus; a held
    // key repeats.
    for (const auto& [keys, step] : {std::pair{QList<QKeySequence>{Qt::Key_Right, Qt::Key_PageDown}, &GalleryPage::btnNextClick},
                                     std::pair{QList<QKeySequence>{Qt::Key_Left, Qt::Key_PageUp}, &GalleryPage::btnBackClick}})
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, step);
        }
    prefetch_ = new PrefetchCache(main_.jobs(), this);
    connect(prefetch_, &PrefetchCache::paceEnded, this, [this](QObject* stepper) {
        if (stepper == this && main_.fileList().validIndex(main_.state().FCurrentIndex))
            aimAround(main_.state().FCurrentIndex);
    });
    viewerOpener_ = new QObject(this);
    scroll_->viewport()->installEventFilter(this);
    applyLayout();
}

GalleryPage::~GalleryPage() = default;

void GalleryPage::addZoomEntry(ActionId id, int tag)
{
    QAction* a = main_.action(id);
    a->setCheckable(true);
    a->setData(tag);
    popGalleryZoom_->addAction(a);
    zoomGroup_->addAction(a);
}

QMenu* GalleryPage::popGalleryZoom() { return popGalleryZoom_; }
QWidget* GalleryPage::imgGallery() const { return imgGallery_; }
QString GalleryPage::header() const { return lblHeader_->text(); }
QString GalleryPage::positionLabel() const { return lblGallery_->text(); }
void GalleryPage::setHeader(const QString& text) { lblHeader_->setText(text); }

QSize GalleryPage::zoomedSize(QSize picture, int tag)
{
    const int w = picture.width(), h = picture.height();
    switch (tag) {
    case 2: return {w / 4, h / 4};
    case 1: return {w / 2, h / 2};
    case 3: return {w * 2, h * 2};
    case 4: return {w * 3, h * 3};
    default: return {w, h};
    }
}

bool GalleryPage::stretchChecked()
{
    const QAction* a = main_.action(ActionId::actGalleryStretch);
    return !a || a->isChecked();
}

void GalleryPage::setStretchChecked(bool checked)
{
    if (QAction* a = main_.action(ActionId::actGalleryStretch))
        a->setChecked(checked);
}

void GalleryPage::applyLayout()
{
    if (zoomTag_ >= 0) {
        // Detached from the page: top left, sized by the zoom entry, scrolled when larger.
        scroll_->setWidgetResizable(false);
        scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        imgGallery_->setMode(GalleryImage::Mode::Zoom);
        imgGallery_->setMinimumSize(0, 0);
        imgGallery_->resize(zoomedSize(shownSize_, zoomTag_));
        return;
    }
    const bool fit = stretchChecked();
    imgGallery_->setMode(fit ? GalleryImage::Mode::Fit : GalleryImage::Mode::Real);
    imgGallery_->setMinimumSize(fit ? QSize(0, 0) : shownSize_.expandedTo(QSize(0, 0)));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidgetResizable(true);
}

void GalleryPage::loadPictureDirect(const QString& path)
{
    decode(path, {}, -1);
}

QSize GalleryPage::pictureBox() const
{
    // Fitted to the page: decoded at the page's size. Real size and the zoom entries need
    // the whole picture.
    if (zoomTag_ >= 0 || imgGallery_->mode() != GalleryImage::Mode::Fit)
        return {};
    return scroll_->viewport()->size().expandedTo(QSize(1, 1));
}

void GalleryPage::DisplayPicture(int index)
{
    FileList& list = main_.fileList();
    if (!list.validIndex(index))
        return;
    const FileRow& row = list.row(index);
    main_.selectRow(index, true);
    lblGallery_->setText(QStringLiteral("Image (%1 of %2)").arg(index + 1).arg(list.count()));
    // The direction of travel: a step to a neighbour turns it, a jump keeps it.
    const int count = list.count();
    if (shownIndex_ >= 0 && count > 2) {
        if (index == (shownIndex_ + 1) % count)
            direction_ = 1;
        else if (index == (shownIndex_ + count - 1) % count)
            direction_ = -1;
    }
    FlipProbe::ask(index);
    decode(pathToQ(row.fullPath()), pathToQ(row.fileName), index);
}

void GalleryPage::decode(const QString& path, const QString& name, int index)
{
    // The picture before stays until this one is ready, and a later choice supersedes it: a
    // key pressed while one is read skips ahead instead of queueing every step.
    prefetch_->setBudgetMB(main_.state().FPrefetchMB);
    const QSize box = pictureBox();
    prefetch_->show(this, path, box, [this, name, index, box](PictureHandle picture) {
        if (!picture->image.isNull())
            box_ = box;
        if (!name.isEmpty()) {
            showDecoded(picture, name, index);
        } else if (!picture->image.isNull()) {  // straight from a file: the captions stay, and so does a failure
            picture_ = picture->image;
            shownSize_ = picture->shownSize;
            imgGallery_->setPicture(picture_);
            applyLayout();
        }
        if (!picture->image.isNull())
            animator_->play(picture->frames, [this](const QImage& frame) { imgGallery_->setPicture(frame); });
    });
    if (index >= 0)
        aimAround(index);
}

void GalleryPage::aimAround(int index)
{
    const FileList& list = main_.fileList();
    QStringList paths;
    for (const int i : prefetch_->aimAround(index, list.count(), direction_))
        paths << pathToQ(list.fullPath(i));
    prefetch_->aim(paths, pictureBox());
}

void GalleryPage::prefetchAround(int index)
{
    if (main_.fileList().validIndex(index)) {
        prefetch_->setBudgetMB(main_.state().FPrefetchMB);
        aimAround(index);
    }
}

void GalleryPage::refit()
{
    // The page grew past the size its picture was decoded for: read it again for the new size.
    if (shownIndex_ < 0 || box_.isEmpty() || !main_.fileList().validIndex(shownIndex_))
        return;
    const QSize box = pictureBox();
    if (box.isEmpty() || (box.width() <= box_.width() && box.height() <= box_.height()))
        return;
    if (picture_.size() == shownSize_)
        return;  // already whole
    const FileRow& row = main_.fileList().row(shownIndex_);
    decode(pathToQ(row.fullPath()), pathToQ(row.fileName), shownIndex_);
}

void GalleryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown, the page takes the keys: the arrows step through the pictures at once.
    scroll_->setFocus(Qt::OtherFocusReason);
}

bool GalleryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && !prefetch_->waiting(this))
        refit();
    return QWidget::eventFilter(watched, event);
}

void GalleryPage::showDecoded(const PictureHandle& picture, const QString& name, int index)
{
    // A picture that cannot be loaded leaves the previous one on show.
    if (!picture->image.isNull()) {
        picture_ = picture->image;
        shownSize_ = picture->shownSize;
        shownIndex_ = index;
        imgGallery_->setPicture(picture_, index);
        applyLayout();
    }
    lblHeader_->setText(name + QStringLiteral(" (%1 x %2) pixels").arg(shownSize_.width()).arg(shownSize_.height()));
}

void GalleryPage::btnBackClick()
{
    WindowState& s = main_.state();
    stepTo(s.FCurrentIndex > 0 ? s.FCurrentIndex - 1 : main_.fileList().count() - 1);
}

void GalleryPage::btnNextClick()
{
    WindowState& s = main_.state();
    stepTo(s.FCurrentIndex < main_.fileList().count() - 1 ? s.FCurrentIndex + 1 : 0);
}

void GalleryPage::stepTo(int index)
{
    main_.state().FCurrentIndex = index;
    FlipProbe::key(index);
    prefetch_->stepped(this);
    DisplayPicture(index);
}

void GalleryPage::actGalleryStretchExecute()
{
    setStretchChecked(!stretchChecked());
    // Stretch decides how the picture fills the page, so it also ends a zoom.
    zoomTag_ = -1;
    if (QAction* checked = zoomGroup_->checkedAction())
        checked->setChecked(false);
    applyLayout();
    DisplayPicture(main_.state().FCurrentIndex);
}

void GalleryPage::mnuGalleryZoomClick(int tag)
{
    setStretchChecked(false);
    zoomTag_ = tag;   // first: the zoomed picture is read whole
    DisplayPicture(main_.state().FCurrentIndex);
    for (QAction* a : zoomGroup_->actions())
        a->setChecked(a->data().toInt() == tag);
    applyLayout();
    imgGallery_->update();
}

void GalleryPage::imgGalleryDblClick()
{
    const int row = main_.selectedRow();
    if (!main_.fileList().validIndex(row))
        return;
    // The gallery goes on showing its picture until the viewer's is ready (decoded ahead when
    // the viewer was open before), and a later click supersedes it.
    const QString path = pathToQ(main_.fileList().fullPath(row));
    prefetch_->show(viewerOpener_, path, TfrmViewer::pictureBox(main_.window()),
                    [this, row](PictureHandle picture) { openViewer(picture, row); });
}

void GalleryPage::openViewer(const PictureHandle& picture, int index)
{
    if (picture->missing)
        return;  // gone meanwhile: no viewer
    if (picture->image.isNull()) {
        main_.dialogs().showMessage(picture->error);
        return;
    }
    TfrmViewer viewer(main_.window());
    QStringList paths;
    const FileList& list = main_.fileList();
    for (int i = 0; i < list.count(); ++i)
        paths << pathToQ(list.fullPath(i));
    viewer.setList(prefetch_, std::move(paths), index);
    viewer.showPicture(picture, index);
    main_.dialogs().exec(viewer);
    // Back in the gallery on the picture the viewer was showing, its neighbours aimed at the
    // page's size again.
    const int at = viewer.shownIndex();
    if (!main_.fileList().validIndex(at))
        return;
    // What the viewer was on stays at hand for opening it again there.
    prefetch_->keep(viewerOpener_, pathToQ(main_.fileList().fullPath(at)), TfrmViewer::pictureBox(main_.window()));
    if (at != shownIndex_) {
        main_.state().FCurrentIndex = at;
        DisplayPicture(at);
    } else {
        aimAround(at);
    }
}

} // namespace kalmora
