// Settings.cfg as a plain structure: stored numbers are brought inside what the window can show.

#include "foundation/BigIniFile.h"
#include "workspace/Settings.h"
#include "support/WriterProcesses.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

std::string writeSettings(const QTemporaryDir& dir, const std::string& body)
{
    const std::string file = dir.path().toStdString() + "/Kalmora/Settings.cfg";
    Settings().save(file);  // makes the folder and a file of defaults
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(body.data(), 1, body.size(), f);
    fclose(f);
    return file;
}

TEST(SettingsTest, StoredNumbersAreClampedToWhatTheWindowShows)
{
    struct Case {
        const char* stored;
        int thumbSize, panelWidth;
    };
    const Case cases[] = {
        {"ThumbSize=1\r\nBrowsePanelWidth=10\r\n", 32, 335},
        {"ThumbSize=-40\r\nBrowsePanelWidth=-1\r\n", 32, 335},
        {"ThumbSize=100000\r\nBrowsePanelWidth=999999\r\n", 512, 4000},
        {"ThumbSize=96\r\nBrowsePanelWidth=400\r\n", 96, 400},
        {"ThumbSize=abc\r\n", 150, 335},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QTemporaryDir dir;
        const std::string file = writeSettings(dir, std::string("[Settings]\r\n") + c.stored + "\r\n");
        Settings st;
        ASSERT_TRUE(st.load(file, "/home/"));
        EXPECT_EQ(st.thumbSize, c.thumbSize);
        EXPECT_EQ(st.browsePanelWidth, c.panelWidth);
    }
    for (const auto& [stored, page] : {std::pair{"Page=7", 0}, std::pair{"Page=-1", 0}, std::pair{"Page=2", 2}}) {
        QTemporaryDir dir;
        const std::string file =
            writeSettings(dir, std::string("[ViewStyle]\r\n") + stored + "\r\n\r\n[Search]\r\nType=9\r\n\r\n");
        Settings st;
        ASSERT_TRUE(st.load(file, "/home/"));
        EXPECT_EQ(st.viewPage, page) << stored;
        EXPECT_EQ(st.searchType, 1) << stored;
    }
}

TEST(SettingsTest, SaveThenLoadGivesTheSameValuesAndKeepsOtherKeys)
{
    QTemporaryDir dir;
    const std::string file = writeSettings(dir, "[Settings]\r\nRenamer_Mask=IMG_###\r\n\r\n");
    Settings st;
    st.searchType = 1;
    st.searchMRU = {"beach", "tom"};
    st.lastTerm = "sea";
    st.recurse = true;
    st.lastPath = "/pics/";
    st.fileMRU = {"/a.Kalmora"};
    st.browserRoot = "/";
    st.browserPath = "/pics/";
    st.viewPage = 2;
    st.favorites = {"/fav/"};
    st.useRelativePaths = true;
    st.dirCollate = {"/d1/", "/d2/"};
    st.thumbSize = 256;
    st.browsePanelWidth = 500;
    st.galleryStretch = false;
    st.useSharedCache = false;
    ASSERT_TRUE(st.save(file));

    Settings back;
    ASSERT_TRUE(back.load(file, "/elsewhere/"));
    EXPECT_EQ(back.searchMRU, st.searchMRU);
    EXPECT_EQ(back.lastTerm, st.lastTerm);
    EXPECT_EQ(back.fileMRU, st.fileMRU);
    EXPECT_EQ(back.browserPath, st.browserPath);
    EXPECT_EQ(back.viewPage, 2);
    EXPECT_EQ(back.dirCollate, st.dirCollate);
    EXPECT_EQ(back.thumbSize, 256);
    EXPECT_EQ(back.browsePanelWidth, 500);
    EXPECT_TRUE(back.recurse && back.useRelativePaths && !back.galleryStretch && !back.useSharedCache);
    TBigIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Settings", "Renamer_Mask", ""), "IMG_###");
    EXPECT_FALSE(ini.ReadBool("Thumbnails", "UseSharedCache", true));

    // A missing file gives the defaults, the browser on the given folder.
    Settings fresh;
    ASSERT_TRUE(fresh.load(dir.path().toStdString() + "/none/Settings.cfg", "/home/me/"));
    EXPECT_EQ(fresh.browserPath, "/home/me/");
    EXPECT_EQ(fresh.thumbSize, 150);
    EXPECT_TRUE(fresh.galleryStretch);
    EXPECT_TRUE(fresh.useSharedCache);
}

// A Settings.cfg that is a folder cannot be read nor written: each call fails on that file
// with the store's reason, and a failed read leaves the defaults, not half of a file.
TEST(SettingsTest, AFileThatCannotBeReadFailsOnItAndLeavesTheDefaults)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/Kalmora/Settings.cfg";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(file)));
    Settings st;
    st.thumbSize = 96;
    st.favorites = {"/fav/"};
    const Outcome read = st.load(file, "/home/me/");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.file(), file);
    EXPECT_NE(read.text().find(file), std::string::npos) << read.text();
    EXPECT_EQ(st.thumbSize, 150);
    EXPECT_TRUE(st.favorites.empty());
    EXPECT_EQ(st.browserPath, "/home/me/");

    const Outcome written = st.save(file);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.file(), file);
    EXPECT_NE(written.text().find(file), std::string::npos) << written.text();
}

// A window saving its settings while another writes keys of its own (the rename mask, the
// export fields): each reads the file afresh under its lock, so nothing of the other goes.
TEST(SettingsTest, ProcessesWritingAtOnceKeepEachOthersKeys)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/Kalmora/Settings.cfg";
    Settings().save(file);
    const QString name = QString::fromStdString(file);
    constexpr int kEach = 150;
    const auto outcomes = test::runWritersAtOnce({{"settings", name, QString::number(kEach)},
                                                  {"ini", name, "one", QString::number(kEach)},
                                                  {"ini", name, "two", QString::number(kEach)}});
    for (const test::WriterOutcome& o : outcomes) {
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.exitCode, 0) << o.errors.toStdString();
    }
    TBigIniFile ini(file);
    std::vector<std::string> keys;
    ini.ReadSection("Test", keys);
    EXPECT_EQ(keys.size(), size_t(2 * kEach));
    EXPECT_EQ(ini.ReadInteger("Test", "one" + std::to_string(kEach - 1), -1), kEach - 1);
    EXPECT_EQ(ini.ReadInteger("Test", "two" + std::to_string(kEach - 1), -1), kEach - 1);
    EXPECT_EQ(ini.ReadInteger("Settings", "ThumbSize", -1), 100 + (kEach - 1) % 100);
}

} // namespace
} // namespace kalmora
