#pragma once
// The real main window on the offscreen platform, with a private settings folder, home
// folder and Help folder per test, and dialogs answered by the scripted double.

#include "support/ScriptedDialogs.h"
#include "mainwindow/BrowserPanel.h"
#include "mainwindow/TfrmMain.h"
#include "platform/QtBridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kalmora::test {



inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline void makePicture(const QString& path, int w, int h)
{
    QDir().mkpath(QFileInfo(path).path());
    if (path.endsWith(".gif", Qt::CaseInsensitive)) {
        // Qt reads GIF but cannot write it: a 1 x 1 picture.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
                                  "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;";
        writeFile(path, QByteArray(gif, sizeof gif - 1));
        return;
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Runs the event loop until the condition holds or the time is up; true when it holds.
inline bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class MainWindowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        QDir(program.path()).mkpath("Help");
        writeFile(helpPath("Welcome.html"), "<html><body><h1>Welcome</h1><img src=\"pic.png\"></body></html>");
        writeFile(helpPath("help2.html"), "<html><body><h1>Second page</h1></body></html>");
        makePicture(helpPath("pic.png"), 8, 6);
        TfrmMain::setProgramFolder(program.path());
    }
    void TearDown() override
    {
        win.reset();
        EXPECT_TRUE(dialogs.allAnswered()) << "a scripted answer was not asked for";
        TfrmMain::setProgramFolder({});
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("HOME", savedHome);
    }

    TfrmMain& start(const QStringList& args = {})
    {
        win = std::make_unique<TfrmMain>(QStringList{"Kalmora"} + args, &dialogs);
        win->setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        EXPECT_TRUE(waitFor([this] { return win->isStartedUp(); }));
        waitForList();
        return *win;
    }

    // Waits for the list to fill, as a user does: a folder being checked or listed, dropped
    // files being looked at, a list being built.
    void waitForList() const
    {
        EXPECT_TRUE(waitFor([this] {
            return !win->isListing() && !win->isBuildingList() && !win->jobs().busy()
                   && !win->browserPanel()->checking();
        }));
    }

    QString helpPath(const QString& name) const { return program.path() + "/Help/" + name; }
    QString settingsPath() const { return config.path() + "/Kalmora/Settings.cfg"; }
    QString pic(const QString& name) const { return pics.path() + "/" + name; }
    std::string picsFolder() const { return pathFromQ(pics.path()) + "/"; }

    QStringList names() const
    {
        waitForList();
        QStringList out;
        for (const FileRow& r : win->fileList().rows())
            out << pathToQ(r.fileName);
        return out;
    }

    QByteArray savedConfig, savedHome;
    QTemporaryDir config, home, program, pics;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> win;
    QStringList opened;
};

} // namespace kalmora::test
