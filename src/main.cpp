#include "mainwindow/TfrmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kalmora");
    QApplication::setApplicationDisplayName("Kalmora");
    kalmora::TfrmMain window(QApplication::arguments());
    window.showMaximized();
    return app.exec();
}
