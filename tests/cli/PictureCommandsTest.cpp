/*
 * Runs the command line program as a child process on small pictures made in a temporary folder,
 * and judges it by exit status, output and the files it leaves. The fixture makes the same five
 * inputs before each test, one of them a HEIC header without a picture, so that good and failing
 * files meet in one call. One test compares the info command with a table of expected values; the
 * other covers the thumbnail command, its two destinations and calls with wrong arguments. Status
 * 0 means success, 1 that a file failed, 2 that the arguments were wrong.
 */
#include "pictures/ThumbnailCache.h"

#include "support/AnimatedWebp.h"
#include "support/ExifJpeg.h"
#include "support/MiniDng.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

struct CliResult {
    int status = -1;
    std::string out, err;
};

CliResult cli(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KALMORA_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    CliResult r;
    // A crashed child has no meaningful exit code; -1 keeps it apart from the 0, 1 and 2 that the
    // tests expect.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

class PictureCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Orientation 6 asks for a quarter turn clockwise on display: 80 x 40 stored pixels are
        // shown as 40 x 80, with the left side on top.
        ASSERT_TRUE(test::saveJpegWithOrientation(test::halvesPicture({80, 40}), path("turned.jpg"), 6));
        QImage wide = test::halvesPicture({30, 20});
        // Set before saving, so that the PNG carries the colour profile the icc check looks for.
        wide.setColorSpace(QColorSpace::DisplayP3);
        ASSERT_TRUE(wide.save(path("wide.png")));
        QImage red(16, 12, QImage::Format_RGB32), blue(16, 12, QImage::Format_RGB32);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        write("moving.webp", test::animatedWebp({{red, 100}, {blue, 100}, {red, 100}}));
        write("camera.dng", test::miniDng(test::halvesPicture({64, 48})));
        // The length is given because the data holds zero bytes, where a plain C string would end:
        // 4 + 8 + 4 + 8 = 24. The literal is split after the 18 because the f that follows is a
        // hex digit and would join the escape.
        write("broken.heic", QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(PictureCommandsTest, InfoGivesTypeShownSizeFramesAndProfile)
{
    const CliResult r = cli({"info", path("turned.jpg"), path("wide.png"), path("moving.webp"), path("camera.dng"),
                       path("broken.heic"), "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.heic: "), std::string::npos) << r.err;
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(rows.size(), 4) << r.out;
    struct Expected { const char* name; const char* type; int width, height, frames; bool icc; };
    const Expected expected[] = {
        {"turned.jpg", "JPEG Image File", 40, 80, 1, false},
        {"wide.png", "Portable Network Graphics Image", 30, 20, 1, true},
        {"moving.webp", "WebP Image", 16, 12, 3, false},
        {"camera.dng", "Camera RAW Image", 64, 48, 1, false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        const QJsonObject o = rows[i].toObject();
        EXPECT_EQ(o["path"].toString(), path(expected[i].name));
        EXPECT_EQ(o["type"].toString().toStdString(), expected[i].type);
        // A missing or wrongly typed value would read as 0 or false below, and false is what three
        // rows expect for icc, so the JSON types are checked first.
        EXPECT_TRUE(o["width"].isDouble() && o["height"].isDouble() && o["frames"].isDouble() && o["icc"].isBool());
        EXPECT_EQ(o["width"].toInt(), expected[i].width);
        EXPECT_EQ(o["height"].toInt(), expected[i].height);
        EXPECT_EQ(o["frames"].toInt(), expected[i].frames);
        EXPECT_EQ(o["icc"].toBool(), expected[i].icc);
    }
    const CliResult plain = cli({"info", path("turned.jpg")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, path("turned.jpg").toStdString() + ": JPEG Image File, 40 x 80, 1 frame, no colour profile\n");
}

TEST_F(PictureCommandsTest, ThumbnailWritesFittedUprightPngsOrFillsTheSharedCache)
{
    QDir(dir.path()).mkdir("out");
    const CliResult r = cli({"thumbnail", path("turned.jpg"), path("moving.webp"), path("camera.dng"), path("broken.heic"),
                       "--size", "20", "--out", path("out")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("broken.heic: "), std::string::npos) << r.err;
    const QImage turned(path("out/turned.png"));
    // Shown as 40 x 80 and fitted into 20 x 20: the factor is 20 / 80, which gives 10 x 20.
    ASSERT_EQ(turned.size(), QSize(10, 20));
    EXPECT_GT(qRed(turned.pixel(5, 2)), 200);   // the left (red) side on top
    EXPECT_EQ(QImage(path("out/moving.png")).size(), QSize(16, 12));   // never enlarged
    // The width decides here: 64 becomes 20, and 48 * 20 / 64 = 15.
    EXPECT_EQ(QImage(path("out/camera.png")).size(), QSize(20, 15));
    EXPECT_FALSE(QFile::exists(path("out/broken.png")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leads the shared cache into the temporary folder, so the test neither reads nor fills the
    // user's own.
    env.insert("XDG_CACHE_HOME", path("cache"));
    const CliResult cached = cli({"thumbnail", path("turned.jpg"), "--size", "100", "--cache"}, env);
    EXPECT_EQ(cached.status, 0) << cached.err;
    const QString stored = path("cache/thumbnails/normal/")
        + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path("turned.jpg").toStdString()));
    EXPECT_EQ(QImage(stored).size(), QSize(40, 80));

    // In order: no size, size 0, no destination, no picture, an unknown option.
    const QStringList wrong[] = {{"thumbnail", path("turned.jpg"), "--out", path("out")},
                                 {"thumbnail", path("turned.jpg"), "--size", "0", "--out", path("out")},
                                 {"thumbnail", path("turned.jpg"), "--size", "20"},
                                 {"thumbnail", "--size", "20", "--out", path("out")},
                                 {"info", path("turned.jpg"), "--bogus"}};
    for (const QStringList& args : wrong)
        EXPECT_EQ(cli(args).status, 2) << args.join(' ').toStdString();
}

} // namespace
} // namespace kalmora
