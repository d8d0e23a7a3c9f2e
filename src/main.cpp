#include "mainwindow/TfrmMain.h"
#include "tags/TagRegistry.h"
#include "tools/TaggedMoves.h"
#include "workspace/JobRunner.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Decoded pictures are large and short-lived, allocated on many worker threads: given back
    // to the system when freed, not kept in each thread's heap (where the resident size would
    // grow with every worker that ever decoded a large picture).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kalmora");
    // No display name: the toolkit would append it to every window title, and the
    // captions ("Kalmora Image Viewer", "Question") are to show exactly as given.
    // The installed icon where the desktop has it, else the copy built into the program.
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QString(":/icons/%1x%1/kalmora.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme("org.kalmora.Kalmora", builtIn));
    // A move killed before its tags were carried is finished before anything is tagged.
    const kalmora::MoveRecovery left = kalmora::FinishInterruptedMoves(kalmora::TagRegistryFile());
    for (const std::string& problem : left.problems)
        std::fprintf(stderr, "kalmora: %s\n", problem.c_str());
    int code = 0;
    {
        kalmora::TfrmMain window(QApplication::arguments());
        // Without a window manager "maximised" means nothing; start with the screen's size anyway.
        if (QScreen* screen = QApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        code = app.exec();
    }
    // The settings and the open collection were written as the window closed. A worker stuck
    // in the kernel on a drive that stopped answering must not keep the program alive.
    if (!kalmora::JobRunner::workersEnded(1500)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
