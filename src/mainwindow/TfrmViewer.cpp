/*
 * Steps through a list of paths in a frameless window, with the decoded pictures coming from a
 * PrefetchCache. A key moves index_ or flips realSize_, then request() asks the cache for that
 * picture in the current box, and the answer reaches the label through showPicture(). index_ can
 * therefore run ahead of shownIndex_ while a picture is read. setList() has to come before any
 * step, since step() and request() do nothing without a cache; it does not itself put a picture on
 * show.
 */
#include "mainwindow/TfrmViewer.h"

#include "mainwindow/PictureAnimator.h"
#include "workspace/FlipProbe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace kalmora {

TfrmViewer::TfrmViewer(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmViewer"));
    setWindowTitle(QStringLiteral("Kalmora Image Viewer"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(199, 216, 237));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbViewer"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setPalette(pal);
    scroll_->viewport()->setPalette(pal);
    scroll_->viewport()->setAutoFillBackground(true);
    imgViewer_ = new QLabel(scroll_);
    imgViewer_->setObjectName(QStringLiteral("imgViewer"));
    imgViewer_->setAlignment(Qt::AlignCenter);
    imgViewer_->setCursor(Qt::PointingHandCursor);
    imgViewer_->installEventFilter(this);
    scroll_->setWidget(imgViewer_);
    // The label keeps the size showPicture() gives it, so a picture larger than the window
    // scrolls.
    scroll_->setWidgetResizable(false);
    animator_ = new PictureAnimator(this);
    layout->addWidget(scroll_, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pnlViewerButtons"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(8, 4, 8, 6);
    btnClose_ = new QPushButton(QStringLiteral("Close"), buttons);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setDefault(true);
    row->addStretch(1);
    row->addWidget(btnClose_);
    row->addStretch(1);
    layout->addWidget(buttons);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);

    // Shortcuts come before the scroll box and the button see the key; a held key repeats.
    const auto bind = [this](QList<QKeySequence> keys, auto slot) {
        for (const QKeySequence& key : keys)
            connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
    };
    bind({Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown}, [this] { step(1); });
    bind({Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp}, [this] { step(-1); });
    bind({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}, [this] { toggleRealSize(); });

    // Top left of the screen the parent is on, covering it.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmViewer::~TfrmViewer()
{
    // Callbacks handed to the cache capture this, so they are withdrawn before the window goes;
    // cache_ is still null if setList() was never called.
    if (cache_)
        cache_->cancel(this);
}

QSize TfrmViewer::pictureBox(QWidget* parent)
{
    // The screen less the button panel below the picture.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    // 40 pixels of height go to the button row, so a 1024 x 768 area gives a box of 1024 x 728;
    // the box never falls below 1 x 1.
    return (area - QSize(0, 40)).expandedTo(QSize(1, 1));
}

// In real size mode the cache gets an invalid QSize in place of a box.
QSize TfrmViewer::box() const { return realSize_ ? QSize() : pictureBox(parentWidget()); }

void TfrmViewer::setList(PrefetchCache* cache, QStringList paths, int index)
{
    cache_ = cache;
    paths_ = std::move(paths);
    index_ = index;
    connect(cache_, &PrefetchCache::paceEnded, this, [this](QObject* stepper) {
        if (stepper == this)
            aimAround();
    });
    aimAround();
}

void TfrmViewer::showPicture(const PictureHandle& picture, int index)
{
    if (picture->image.isNull())
        return;  // the picture before stays
    shownIndex_ = index;
    // With the default index of -1 the paint branch of eventFilter() stays off, so only pictures
    // of the list are reported to FlipProbe.
    probed_ = index;
    imgViewer_->setPixmap(QPixmap::fromImage(picture->image));
    imgViewer_->resize(picture->image.size());
    animator_->play(picture->frames, [this](const QImage& frame) { imgViewer_->setPixmap(QPixmap::fromImage(frame)); });
}

void TfrmViewer::step(int direction)
{
    const int count = int(paths_.size());
    if (!cache_ || count == 0)
        return;
    direction_ = direction < 0 ? -1 : 1;
    // Wraps at both ends; adding count keeps the remainder from going negative. With 5 paths, back
    // from 0 gives (-1 + 5) % 5 = 4, and forward from 4 gives 0.
    index_ = ((index_ + direction_) % count + count) % count;
    FlipProbe::key(index_);
    cache_->stepped(this);
    request();
}

void TfrmViewer::toggleRealSize()
{
    realSize_ = !realSize_;
    request();
}

void TfrmViewer::request()
{
    if (!cache_ || index_ < 0 || index_ >= paths_.size())
        return;
    // A key pressed while the picture is read supersedes it: the one before stays on show.
    const int index = index_;
    // The callback holds its own copy of the index, because index_ may have moved on by the time
    // the picture arrives.
    cache_->show(this, paths_[index], box(), [this, index](PictureHandle picture) { showPicture(picture, index); });
    aimAround();
}

void TfrmViewer::aimAround()
{
    if (!cache_ || index_ < 0 || index_ >= paths_.size())
        return;
    QStringList around;
    for (const int i : cache_->aimAround(index_, int(paths_.size()), direction_))
        around << paths_[i];
    // Uses the same box as request(), so the neighbours are asked for in the size a step will
    // want.
    cache_->aim(around, box());
}

void TfrmViewer::imgViewerClick()
{
    accept();
}

bool TfrmViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgViewer_ && event->type() == QEvent::MouseButtonDblClick) {
        imgViewerClick();
        return true;
    }
    // Calling event() directly does not pass through this filter again, and returning true keeps
    // the label from painting twice.
    if (watched == imgViewer_ && event->type() == QEvent::Paint && probed_ >= 0) {
        // Noted once the label has drawn the new picture.
        static_cast<QObject*>(imgViewer_)->event(event);   // the label draws first
        // probed_ is back at -1 from here, so later repaints and animation frames of the same
        // picture are not reported.
        FlipProbe::frame(std::exchange(probed_, -1));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmViewer::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape; accepting gives the same result code as the Close button.
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kalmora
