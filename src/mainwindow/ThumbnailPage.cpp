#include "mainwindow/ThumbnailPage.h"

#include "mainwindow/ThumbElidedLabel.h"
#include "mainwindow/PictureSizeJob.h"
#include "mainwindow/ThumbImage.h"
#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"
#include "pictures/ThumbLayout.h"
#include "pictures/ThumbnailLoader.h"
#include "workspace/ToolTipText.h"
#include "platform/QtBridge.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kalmora {

namespace {

const QColor kPanelColour(199, 216, 237);
const QColor kSelectedColour(237, 242, 248);
constexpr int kDefaultThumbSize = 150;

// Transparency is kept for the formats that can carry it.
bool keepsTransparency(const std::string& fileName)
{
    const QString suffix = QFileInfo(pathToQ(fileName)).suffix().toLower();
    return !suffix.isEmpty() && QStringLiteral(" .png .bmp .gif ").contains(QLatin1Char('.') + suffix);
}

void paintWithPanelColour(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kPanelColour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

ThumbnailPage::ThumbnailPage(MainContext& main, QWidget* parent) : QWidget(parent), main_(main)
{
    setObjectName(QStringLiteral("pgThumbs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lblThumbHeader_ = new ThumbElidedLabel(this);
    lblThumbHeader_->setObjectName(QStringLiteral("lblThumbHeader"));
    ThumbElidedLabel::styleAsCaptionBar(lblThumbHeader_);
    layout->addWidget(lblThumbHeader_);

    tbThumbs_ = new QToolBar(this);
    tbThumbs_->setObjectName(QStringLiteral("tbThumbs"));
    tbThumbs_->setIconSize(QSize(22, 22));
    tbThumbs_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbThumbs_->addAction(main_.action(ActionId::actThumbsCopyTo));
    tbThumbs_->addAction(main_.action(ActionId::actThumbsMoveTo));
    tbThumbs_->addSeparator();
    tbThumbs_->addAction(main_.action(ActionId::actFileTrash));
    tbThumbs_->addAction(main_.action(ActionId::actThumbsDelete));
    tbThumbs_->addSeparator();
    tbThumbs_->addAction(main_.action(ActionId::actThumbsRefresh));
    tbThumbs_->addSeparator();
    tbThumbs_->addAction(main_.action(ActionId::actThumbsSelectDuplicates));
    layout->addWidget(tbThumbs_);

    sbThumbs_ = new QScrollArea(this);
    sbThumbs_->setObjectName(QStringLiteral("sbThumbs"));
    sbThumbs_->setFrameShape(QFrame::NoFrame);
    sbThumbs_->setWidgetResizable(false);
    sbThumbs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sbThumbs_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paintWithPanelColour(sbThumbs_->viewport());
    layout->addWidget(sbThumbs_, 1);

    pnlThumbIndex_ = new QWidget(this);
    pnlThumbIndex_->setObjectName(QStringLiteral("pnlThumbIndex"));
    pnlThumbIndex_->setFixedHeight(32);
    auto* nav = new QHBoxLayout(pnlThumbIndex_);
    nav->setContentsMargins(4, 2, 4, 2);
    btnThumbsBack_ = new QPushButton(QStringLiteral("Ba&ck"), pnlThumbIndex_);
    btnThumbsBack_->setObjectName(QStringLiteral("btnThumbsBack"));
    lblThumbIndex_ = new ThumbElidedLabel(pnlThumbIndex_);
    lblThumbIndex_->setObjectName(QStringLiteral("lblThumbIndex"));
    lblThumbIndex_->setAlignment(Qt::AlignCenter);
    QFont italic = lblThumbIndex_->font();
    italic.setItalic(true);
    lblThumbIndex_->setFont(italic);
    btnThumbsNext_ = new QPushButton(QStringLiteral("Ne&xt"), pnlThumbIndex_);
    btnThumbsNext_->setObjectName(QStringLiteral("btnThumbsNext"));
    nav->addWidget(btnThumbsBack_);
    nav->addWidget(lblThumbIndex_, 1);
    nav->addWidget(btnThumbsNext_);
    layout->addWidget(pnlThumbIndex_);
    connect(btnThumbsBack_, &QPushButton::clicked, this, &ThumbnailPage::btnThumbsBackClick);
    connect(btnThumbsNext_, &QPushButton::clicked, this, &ThumbnailPage::btnThumbsNextClick);

    popThumbSize_ = new QMenu(this);
    popThumbSize_->setObjectName(QStringLiteral("popThumbSize"));
    sizeGroup_ = new QActionGroup(this);
    // The entries are actions of the window's table; each carries its size as its tag.
    using enum ActionId;
    for (const auto& [id, size] : {std::pair{mnuThumbSize32, 32}, {mnuThumbSize48, 48}, {mnuThumbSize64, 64},
                                  {mnuThumbSize96, 96}, {mnuThumbSize128, 128}, {mnuThumbSize150, 150},
                                  {mnuThumbSize256, 256}, {mnuThumbSize384, 384}, {mnuThumbSize512, 512}}) {
        QAction* a = main_.action(id);
        a->setCheckable(true);
        a->setData(size);
        popThumbSize_->addAction(a);
        sizeGroup_->addAction(a);
        if (size == 128 || size == 150 || size == 384)
            popThumbSize_->addSeparator();
    }
    connect(popThumbSize_, &QMenu::aboutToShow, this, &ThumbnailPage::syncSizeMenu);
    syncSizeMenu();

    sbThumbs_->installEventFilter(this);
    loader_ = new ThumbnailLoader(this);
    connect(loader_, &ThumbnailLoader::thumbnailReady, this, &ThumbnailPage::addThumbnail);
    connect(loader_, &ThumbnailLoader::finished, this, &ThumbnailPage::finishBuild);
    clickTimer_.setSingleShot(true);
    clickTimer_.setInterval(ClickWaitMs);
    connect(&clickTimer_, &QTimer::timeout, this, &ThumbnailPage::finishClick);
}

ThumbnailPage::~ThumbnailPage()
{
    loader_->cancel();
    if (headerJob_)
        main_.jobs().abandon(headerJob_);
}

QMenu* ThumbnailPage::popThumbSize() { return popThumbSize_; }
QString ThumbnailPage::header() const { return lblThumbHeader_->text(); }
QString ThumbnailPage::pageLabel() const { return lblThumbIndex_->text(); }
void ThumbnailPage::setHeader(const QString& text) { lblThumbHeader_->setText(text); }
void ThumbnailPage::setPageLabel(const QString& text) { lblThumbIndex_->setText(text); }

QList<ThumbImage*> ThumbnailPage::thumbnails() const
{
    if (!pnlThumbs_)
        return {};
    return pnlThumbs_->findChildren<ThumbImage*>(Qt::FindDirectChildrenOnly);
}

int ThumbnailPage::thumbSize()
{
    int& size = main_.state().FThumbSize;
    if (size <= 0)
        size = kDefaultThumbSize;
    return size;
}

int ThumbnailPage::pageCapacity() const
{
    const int size = main_.state().FThumbSize > 0 ? main_.state().FThumbSize : kDefaultThumbSize;
    const QSize box = pageBox();
    return thumbPageCapacity(box.width(), box.height(), size);
}

bool ThumbnailPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sbThumbs_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        && builtHidden_ && !building_ && sbThumbs_->isVisible()) {
        builtHidden_ = false;
        if (pageBox() != builtBox_) {
            // Not from inside the resize: the layout settles first, and a build asked
            // for meanwhile (a view switch with a new list) makes this one needless.
            rebuildOnShow_ = true;
            QTimer::singleShot(0, this, [this] {
                if (rebuildOnShow_ && !building_ && sbThumbs_->isVisible())
                    BuildThumbnailPage();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize ThumbnailPage::pageBox() const
{
    // The panel is always 5 pixels taller than the box, so the vertical scroll bar is
    // always there; the page uses the width beside it and needs no horizontal scrolling.
    const int bar = sbThumbs_->verticalScrollBar()->sizeHint().width();
    return {std::max(0, sbThumbs_->width() - bar), sbThumbs_->height()};
}

void ThumbnailPage::syncSizeMenu()
{
    const int size = main_.state().FThumbSize > 0 ? main_.state().FThumbSize : kDefaultThumbSize;
    for (QAction* a : sizeGroup_->actions())
        a->setChecked(a->data().toInt() == size);
}

std::optional<QColor> ThumbnailPage::imgDummyPaintBackground(int index) const
{
    if (main_.viewPage() != ViewPage::Thumbs)
        return std::nullopt;
    return main_.isRowSelected(index) ? kSelectedColour : kPanelColour;
}

void ThumbnailPage::repaintPanel()
{
    if (pnlThumbs_)
        pnlThumbs_->update();
    for (ThumbImage* t : thumbnails())
        t->update();
}

void ThumbnailPage::discardPanel()
{
    if (QWidget* old = sbThumbs_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    pnlThumbs_ = nullptr;
}

void ThumbnailPage::BuildThumbnailPage()
{
    // Asked again while a page is filling in (a new list, a new size): the loader drops
    // the old page's results and the new page starts at once.
    loader_->cancel();
    startBuild();
}

void ThumbnailPage::startBuild()
{
    cancelPendingClick();
    WindowState& s = main_.state();
    const FileList& list = main_.fileList();
    buildThumb_ = thumbSize();

    main_.ClearSelection();
    discardPanel();
    tbThumbs_->setEnabled(false);

    const int width = pageBox().width(), height = pageBox().height();
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlThumbs"));
    paintWithPanelColour(panel);
    panel->setGeometry(0, 0, width, height + ThumbGrid::Gap);
    sbThumbs_->setWidget(panel);
    pnlThumbs_ = panel;
    grid_ = std::make_unique<ThumbGrid>(width, height, buildThumb_);

    const int rows = list.count();
    // A page made while hidden (behind the welcome page at start-up) used a box that
    // was never laid out; it is made again when first shown at another size.
    builtBox_ = {width, height};
    builtHidden_ = !sbThumbs_->isVisible();
    rebuildOnShow_ = false;
    const int capacity = thumbPageCapacity(width, height, buildThumb_);
    const ThumbPageRange page = thumbPageRange(s.FThumbPageStart, capacity, rows);
    builtCapacity_ = capacity;
    s.FThumbPageStart = page.start;
    builtLabel_ = thumbPageLabel(page, rows);

    main_.progressStart(std::max(page.end, 0));
    pnlThumbIndex_->setEnabled(false);
    main_.setBrowserEnabled(false);
    main_.setViewStyleButtonsEnabled(false);
    building_ = true;

    QList<ThumbJob> jobs;
    jobs.reserve(page.count());
    for (int i = page.start; i <= page.end; ++i)
        jobs.push_back({i, pathToQ(list.fullPath(i)), keepsTransparency(list.row(i).fileName)});
    // Decoding runs on the pool; addThumbnail places the results in index order and
    // finishBuild follows the last one (at once for an empty page).
    loader_->setCache(s.FUseSharedCache ? std::make_shared<const ThumbnailCache>() : nullptr);
    loader_->start(jobs, buildThumb_ - 2);
}

void ThumbnailPage::addThumbnail(const ThumbResult& result)
{
    const int i = result.index;
    lblThumbIndex_->setText(i % 2 == 0 ? QStringLiteral("Working....") : QStringLiteral("Working......"));
    const FileList& list = main_.fileList();
    // Missing or undecodable pictures take no place in the grid.
    if (result.ok && pnlThumbs_ && grid_ && list.validIndex(i)) {
        const FileRow& row = list.row(i);
        auto* t = new ThumbImage(i, buildThumb_, pnlThumbs_);
        t->setObjectName(QStringLiteral("imgThumb%1").arg(i));
        t->move(grid_->place());
        t->setBitmap(result.bitmap);
        // The path on one line and the size on the next; the name never read as markup.
        t->setToolTip(ToolTipText(pathToQ(row.folder) + pathToQ(row.fileName)
                                  + QStringLiteral("\n(%1 x %2)").arg(result.pictureSize.width()).arg(result.pictureSize.height())));
        t->paintBackground = [this](int k) { return imgDummyPaintBackground(k); };
        connect(t, &ThumbImage::pressed, this, &ThumbnailPage::imgDummyMouseDown);
        connect(t, &ThumbImage::doubleClicked, this, &ThumbnailPage::imgDummyDblClick);
        t->show();
        pnlThumbs_->resize(builtBox_.width(), grid_->panelHeight());
    }
    // Last: whatever the step sets off (a new build) finds this thumbnail done.
    main_.progressStep(i);
}

void ThumbnailPage::finishBuild()
{
    WindowState& s = main_.state();
    building_ = false;
    grid_.reset();
    s.FCurrentIndex = 0;
    if (main_.fileList().count() > 0)
        main_.selectRow(0, true);
    if (pnlThumbs_)
        pnlThumbs_->show();
    main_.setBrowserEnabled(true);
    pnlThumbIndex_->setEnabled(true);
    main_.setViewStyleButtonsEnabled(true);
    lblThumbIndex_->setText(builtLabel_);
    s.FThumbsDirty = false;
    tbThumbs_->setEnabled(true);
    main_.progressDone();
    repaintPanel();
    emit pageBuilt();
}

int ThumbnailPage::pagingCapacity() const
{
    // Page by the capacity of the page on show: the box may have changed since (the
    // progress bar of a list build takes room while the page is made), and pictures
    // between the two pages would be skipped.
    return builtCapacity_ >= 0 ? builtCapacity_ : pageCapacity();
}

void ThumbnailPage::btnThumbsNextClick()
{
    WindowState& s = main_.state();
    s.FThumbPageStart = nextThumbPageStart(s.FThumbPageStart, pagingCapacity(), main_.fileList().count());
    BuildThumbnailPage();
}

void ThumbnailPage::btnThumbsBackClick()
{
    WindowState& s = main_.state();
    s.FThumbPageStart = backThumbPageStart(s.FThumbPageStart, pagingCapacity());
    BuildThumbnailPage();
}

void ThumbnailPage::mnuThumbSizeClick(int size)
{
    main_.state().FThumbSize = size;
    syncSizeMenu();
    main_.SaveSettings();
    if (main_.viewPage() == ViewPage::Thumbs)
        actThumbsRefreshExecute();
}

void ThumbnailPage::actThumbsRefreshExecute()
{
    main_.invalidateThumbnails(true);
    main_.forgetBrowsedFolder();
    main_.tvBrowserClick();
}

void ThumbnailPage::imgDummyMouseDown(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (building_)
        return;
    // A click still waiting completes first, as if the wait had blocked.
    flushPendingClick();
    if (button != Qt::LeftButton)
        return;
    if (modifiers & Qt::ControlModifier) {
        if (main_.fileList().validIndex(index)) {
            main_.setRowSelected(index, true);
            repaintPanel();
        }
        return;
    }
    imgClick(index);
}

void ThumbnailPage::imgClick(int index)
{
    if (main_.fileList().validIndex(index) && index != main_.state().FLastInfoIndex) {
        main_.ClearSelection();
        // The half-second pause runs on a timer so the window keeps painting.
        pendingClick_ = index;
        clickTimer_.start();
        return;
    }
    repaintPanel();
}

void ThumbnailPage::finishClick()
{
    clickTimer_.stop();
    const int k = pendingClick_;
    pendingClick_ = -1;
    if (k < 0)
        return;
    WindowState& s = main_.state();
    const FileList& list = main_.fileList();
    if (!list.validIndex(k)) {
        repaintPanel();
        return;
    }
    s.FCurrentIndex = k;
    main_.selectRow(k, true);
    showSizeOf(k);
    repaintPanel();
}

void ThumbnailPage::showSizeOf(int index)
{
    // Only the size is shown, so the header is read without decoding the pixels, on a worker.
    readPictureSizeOf(main_.jobs(), headerJob_, main_.fileList(), index, [this, index](const PictureSizeAnswer& read) {
        const QString name = pathToQ(main_.fileList().row(index).fileName);
        if (read.size.isValid()) {
            lblThumbHeader_->setText(name + QStringLiteral(" (%1 x %2) pixels").arg(read.size.width()).arg(read.size.height()));
            main_.state().FLastInfoIndex = index;
        } else {
            main_.setStatus(QStringLiteral("Cannot read %1: %2").arg(name, read.error));
        }
    });
}

void ThumbnailPage::flushPendingClick()
{
    if (pendingClick_ >= 0)
        finishClick();
}

void ThumbnailPage::cancelPendingClick()
{
    clickTimer_.stop();
    pendingClick_ = -1;
}

void ThumbnailPage::imgDummyDblClick(int index)
{
    if (building_)
        return;
    flushPendingClick();
    main_.showViewPage(ViewPage::Gallery);
    main_.state().FCurrentIndex = index;
    main_.DisplayPicture(index);
    main_.SyncViewStyleButtons();
}

} // namespace kalmora
