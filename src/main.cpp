#include "mainwindow/TfrmMain.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kalmora");
    // No display name: the toolkit would append it to every window title, and the
    // captions ("Kalmora Image Viewer", "Question") are to show exactly as given.
    kalmora::TfrmMain window(QApplication::arguments());
    // Without a window manager "maximised" means nothing; start with the screen's size anyway.
    if (QScreen* screen = QApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
