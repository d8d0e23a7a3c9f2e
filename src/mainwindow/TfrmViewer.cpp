#include "mainwindow/TfrmViewer.h"

#include "mainwindow/PictureAnimator.h"
#include "pictures/PictureReader.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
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

    // Top left of the screen the parent is on, covering it.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmViewer::Picture TfrmViewer::read(const QString& path)
{
    Picture picture;
    picture.image = kalmora::loadPicture(path, &picture.error, PictureDetail::Full);
    if (!picture.image.isNull())
        picture.frames = PictureAnimator::framesOf(path);
    return picture;
}

void TfrmViewer::showPicture(Picture picture)
{
    imgViewer_->setPixmap(QPixmap::fromImage(picture.image));
    imgViewer_->resize(picture.image.size());
    animator_->play(std::move(picture.frames), [this](const QImage& frame) { imgViewer_->setPixmap(QPixmap::fromImage(frame)); });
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
    return QDialog::eventFilter(watched, event);
}

void TfrmViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kalmora
