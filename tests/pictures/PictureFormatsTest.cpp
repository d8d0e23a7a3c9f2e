/*
 * Runs picture files of many formats through the size, header, decoding, thumbnail, cache and
 * animation readers and compares the results with pictures whose contents are known. Most tests
 * share a fixture that creates a temporary directory and a few source pictures; a table of cases
 * then turns those sources into test files on demand, with outside tools or with the test's own
 * writers. What is expected comes from the synthetic colours, from the whole picture decoded the
 * long way, or from the Little CMS command line tools. Cases whose tool is not installed are
 * passed over. The two header tests at the end use hand-written bytes and no files.
 */
#include "pictures/FileTypes.h"
#include "pictures/PictureFormats.h"
#include "pictures/PictureHeaders.h"
#include "pictures/PictureReader.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailLoader.h"
#include "pictures/ThumbLayout.h"

#include "support/AnimatedWebp.h"
#include "support/ColourProfiles.h"
#include "support/ExifJpeg.h"
#include "support/HeifTurn.h"
#include "support/MiniDng.h"
#include "support/PictureTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <tiffio.h>

using namespace kalmora;
using namespace kalmora::test;

namespace {

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

// Compares the three colours one by one and leaves alpha out, so a caller that cares about alpha
// must compare it too. The bound is strict: a tolerance of 8 accepts a difference of 7 and refuses
// 8. The wide default leaves room for lossy encoders while still telling red from blue.
bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) < tolerance && std::abs(qGreen(a) - qGreen(b)) < tolerance
        && std::abs(qBlue(a) - qBlue(b)) < tolerance;
}

// A file that cannot be opened and an empty file both give an empty array, so callers that need
// the difference must check the file first.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure. The file is closed when the local QFile goes out of scope, so
// its bytes are on disk before a caller hands the path to a reader.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives the header reader the plain bytes, without a path, so the extension can play no part in
// what it finds.
PictureHeader headerOf(const QByteArray& bytes)
{
    return readPictureHeader(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// The sources every encoder starts from: 64 x 48, red left and blue right (the turn of a
// picture shows in its top-left corner), 8 and 16 bits, and half transparent.
struct Sources {
    QString png, png16, alpha, orientedJpeg;
};

// Derives each source from the same two-coloured picture, so one table of expected sizes and
// corner colours serves them all. The files land in dir, and the returned paths are good only as
// long as it exists.
Sources makeSources(const QDir& dir)
{
    Sources s;
    const QImage halves = halvesPicture({64, 48});
    s.png = dir.filePath("src.png");
    halves.save(s.png);
    // A format with 16 bits per channel makes Qt write a 16-bit PNG. The ten-bit HEIC and the
    // 16-bit TIFF need such a source; the 8-bit one would give them nothing beyond 8 bits to keep.
    s.png16 = dir.filePath("src16.png");
    halves.convertToFormat(QImage::Format_RGBX64).save(s.png16);
    QImage alpha = halves.convertToFormat(QImage::Format_ARGB32);
    // Keeps the low 24 bits, the colour, and sets alpha to 0x80, which is 128 of 255. ARGB32 holds
    // straight alpha, so the colours need no scaling to match.
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            alpha.setPixel(x, y, (alpha.pixel(x, y) & 0x00FFFFFF) | 0x80000000);
    s.alpha = dir.filePath("srcalpha.png");
    alpha.save(s.alpha);
    // The pixels stay stored as 64 x 48; orientation 6 asks the viewer for a quarter turn
    // clockwise, so an upright reading is 48 x 64 with red on top.
    s.orientedJpeg = dir.filePath("oriented.jpg");
    saveJpegWithOrientation(halves, s.orientedJpeg, 6);
    return s;
}

// One row of the format table: how to make the file and what each reader must then say about it.
struct FormatCase {
    const char* name;
    // Name inside the temporary directory. Its extension matters: the type description and the
    // list of supported extensions are looked up by it.
    const char* file;
    const char* tool;        // nullptr: made by the test itself
    const char* package;
    // Writes the file to out and returns false when that fails. It must leave a usable file behind
    // on success, since later requests in the same test reuse whatever is there.
    std::function<bool(const Sources&, const QString& out)> make;
    // Size after any turn has been applied, so the turned cases say 48 x 64 although 64 x 48
    // pixels are stored.
    QSize shown;
    // Together with the size this settles the direction of a turn: a quarter turn either way gives
    // 48 x 64, but clockwise brings red to the top and anticlockwise blue.
    QRgb topLeft;
    // The same text is expected from the file's information and from the lookup by extension.
    const char* type;
    bool headerHasSize;      // the pure header reader finds the size
};

// Builds the table afresh on each call. The order is part of its contract: another test takes the
// ten-bit HEIC as cases[1], the one with alpha as cases[2] and the DNG as the last entry, so add
// new rows between those and the end.
std::vector<FormatCase> formatCases()
{
    // Turns a program and a function that lists its arguments into a maker. Both are captured by
    // value because the maker runs long after this lambda has returned. The tool's own output is
    // reported here, since the caller learns only that it failed.
    const auto tool = [](const char* program, std::function<QStringList(const Sources&, const QString&)> args) {
        return [program, args](const Sources& s, const QString& out) {
            QString said;
            const bool ok = runTool(program, args(s, out), &said);
            if (!ok)
                ADD_FAILURE() << program << ": " << said.toStdString();
            return ok;
        };
    };
    const char* heif = "HEIF Image (HEIC)";
    const char* avif = "AV1 Image File (AVIF)";
    const char* jxl = "JPEG XL Image";
    return {
        {"heic", "a.heic", "heif-enc", "libheif-examples",
         tool("heif-enc", [](const Sources& s, const QString& o) { return QStringList{"-q", "95", s.png, "-o", o}; }),
         {64, 48}, kRed, heif, true},
        {"heic 10 bits", "b.heic", "heif-enc", "libheif-examples",
         tool("heif-enc", [](const Sources& s, const QString& o) { return QStringList{"-b", "10", "-q", "95", s.png16, "-o", o}; }),
         {64, 48}, kRed, heif, true},
        {"heic with alpha", "c.heic", "heif-enc", "libheif-examples",
         tool("heif-enc", [](const Sources& s, const QString& o) { return QStringList{"-q", "95", s.alpha, "-o", o}; }),
         {64, 48}, kRed, heif, true},
        {"heic with thumbnail", "d.heic", "heif-enc", "libheif-examples",
         tool("heif-enc", [](const Sources& s, const QString& o) { return QStringList{"-t", "32", "-q", "95", s.png, "-o", o}; }),
         {64, 48}, kRed, heif, true},
        // As a phone stores a picture taken sideways: a quarter turn anticlockwise in 'irot'.
        {"heic turned", "r.heic", "heif-enc", "libheif-examples",
         [](const Sources& s, const QString& o) {
             // The encoder writes an unturned file under a neighbouring name first, and the turn
             // is then put into its bytes. Only the result gets the name in the table.
             const QString plain = o + ".plain.heic";
             QString said;
             if (!runTool("heif-enc", {"-q", "95", s.png, "-o", plain}, &said))
                 return false;
             QFile in(plain);
             // If the plain file cannot be read, turned stays empty, and the checks below stop
             // before the output is opened. No empty file is left at that path for a later request
             // to mistake for the finished one.
             const QByteArray turned = in.open(QIODevice::ReadOnly) ? withIrot(in.readAll(), 1) : QByteArray();
             QFile out(o);
             return !turned.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(turned) == turned.size();
         },
         {48, 64}, kBlue, heif, true},
        {"avif", "a.avif", "avifenc", "libavif-bin",
         tool("avifenc", [](const Sources& s, const QString& o) { return QStringList{"-s", "10", s.png, o}; }),
         {64, 48}, kRed, avif, true},
        // A quarter turn anticlockwise: the right (blue) side comes on top.
        {"avif turned", "r.avif", "avifenc", "libavif-bin",
         tool("avifenc", [](const Sources& s, const QString& o) { return QStringList{"-s", "10", "--irot", "1", s.png, o}; }),
         {48, 64}, kBlue, avif, true},
        {"jxl lossless", "a.jxl", "cjxl", "libjxl-tools",
         tool("cjxl", [](const Sources& s, const QString& o) { return QStringList{s.png, o, "-d", "0"}; }),
         {64, 48}, kRed, jxl, false},
        {"jxl lossy", "b.jxl", "cjxl", "libjxl-tools",
         tool("cjxl", [](const Sources& s, const QString& o) { return QStringList{s.png, o, "-d", "1"}; }),
         {64, 48}, kRed, jxl, false},
        // From a JPEG turned a quarter clockwise by its EXIF: the left (red) side on top.
        {"jxl with orientation", "c.jxl", "cjxl", "libjxl-tools",
         tool("cjxl", [](const Sources& s, const QString& o) { return QStringList{s.orientedJpeg, o}; }),
         {48, 64}, kRed, jxl, false},
        {"webp", "a.webp", nullptr, nullptr,
         [](const Sources& s, const QString& o) { return QImage(s.png).save(o, "WEBP", 95); },
         {64, 48}, kRed, "WebP Image", true},
        {"tiff 16 bits", "a.tif", "convert", "imagemagick",
         tool("convert", [](const Sources& s, const QString& o) { return QStringList{s.png16, "-depth", "16", o}; }),
         {64, 48}, kRed, "TIFF Image File", true},
        {"cmyk jpeg", "cmyk.jpg", "convert", "imagemagick",
         tool("convert", [](const Sources& s, const QString& o) { return QStringList{s.png, "-colorspace", "CMYK", "-quality", "95", o}; }),
         {64, 48}, kRed, "JPEG Image File", true},
        {"dng turned", "a.dng", nullptr, nullptr,
         [](const Sources&, const QString& o) {
             // Orientation 6 turns the 64 x 48 preview a quarter clockwise, hence 48 x 64 with the
             // red side on top.
             MiniDngOptions options;
             options.orientation = 6;
             return saveMiniDng(o, halvesPicture({64, 48}), options);
         },
         {48, 64}, kRed, "Camera RAW Image", false},
    };
}

// GoogleTest builds a new object of this class for each test, so each one has its own directory
// and sources and cannot see files another test has made.
class PictureFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may rely on the
        // directory.
        ASSERT_TRUE(dir_.isValid());
        sources_ = makeSources(QDir(dir_.path()));
    }
    // The fixture of a case, or empty (the test is skipped or failed) when it cannot be made.
    QString make(const FormatCase& c)
    {
        const QString out = dir_.filePath(c.file);
        // The tool runs at most once per case and test: a file already there is handed out again.
        // An empty path tells the caller that the maker failed.
        if (!QFile::exists(out) && !c.make(sources_, out))
            return {};
        return out;
    }

    // Deletes itself with everything below it when the test ends, including the sources, the cases
    // made and the thumbnail cache.
    QTemporaryDir dir_;
    Sources sources_;
};

} // namespace

// Checks each available case against its row through every entry point in turn. The EXPECT checks
// let a case go on, while a failed ASSERT leaves the whole test, so the cases after it are not
// tried.
TEST_F(PictureFormatsTest, EveryFormatIsMeasuredShownUprightTypedAndThumbnailed)
{
    const ThumbnailCache cache(dir_.filePath("cache"));
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.name);
        // A case without a tool is made by the test itself and is never skipped. A missing tool
        // passes over this one row only, and the message says which package would bring it in.
        if (c.tool && !hasTool(c.tool)) {
            std::cout << "[  SKIPPED ] " << c.name << ": needs " << c.tool << " (Debian package " << c.package << ")\n";
            continue;
        }
        const QString path = make(c);
        ASSERT_FALSE(path.isEmpty());

        const Result<QSize> size = readPictureSize(path);
        // On failure valueOr gives an invalid QSize, which equals no expected size, so the check
        // fails and prints the reason the reader gave.
        EXPECT_EQ(size.valueOr(QSize()), c.shown) << size.outcome().text();
        const PictureHeader header = headerOf(bytesOf(path));
        // Checked in both directions: for the JPEG XL and DNG cases the header reader must say
        // that it has no size, while readPictureSize above must still find one.
        EXPECT_EQ(header.sized, c.headerHasSize);
        if (c.headerHasSize) {
            EXPECT_EQ(QSize(header.shownWidth(), header.shownHeight()), c.shown);
        }

        const Result<QImage> read = loadPicture(path);
        const QImage whole = read.valueOr(QImage());
        ASSERT_EQ(whole.size(), c.shown) << read.outcome().text();
        // The point (4, 4) lies well inside the first colour, away from the picture's edge and
        // from the line where lossy encoders blend red with blue.
        EXPECT_TRUE(near(whole.pixel(4, 4), c.topLeft)) << std::hex << whole.pixel(4, 4);
        EXPECT_TRUE(whole.format() == QImage::Format_RGB32 || whole.format() == QImage::Format_ARGB32);

        // Fitting 64 x 48 into 16 x 16 gives 16 x 12, a quarter of each side; turned pictures give
        // 12 x 16. The size reported beside it must still be that of the picture and not of the
        // small image.
        const FittedPicture fitted = loadPictureWithin(path, 16);
        EXPECT_EQ(fitted.shownSize, c.shown);
        ASSERT_EQ(fitted.image.size(), c.shown / 4) << fitted.error.toStdString();
        EXPECT_TRUE(near(fitted.image.pixel(1, 1), c.topLeft));

        const PictureInfo info = readPictureInfo(path);
        EXPECT_TRUE(info.ok) << info.error.toStdString();
        EXPECT_EQ(info.type.toStdString(), c.type);
        EXPECT_EQ(info.shownSize, c.shown);
        // Pictures with a thumbnail or preview inside count as one frame: the extra image is no
        // second frame.
        EXPECT_EQ(info.frames, 1);
        EXPECT_EQ(FileTypeDescription(ExtractFileExt(path.toStdString())), c.type);
        EXPECT_TRUE(IsSupportedExtension(ExtractFileExt(path.toStdString())));

        // Through the shared cache: decoded once and stored, then read back from there.
        for (int pass = 0; pass < 2; ++pass) {
            // Asked for 32, a 64 x 48 picture comes back as 32 x 24. Both passes must report the
            // full picture size as well, so it must not be lost when the thumbnail comes from the
            // cache.
            const ThumbResult thumb = makeThumbnail({0, path, false}, 32, &cache);
            ASSERT_TRUE(thumb.ok) << thumb.error.toStdString();
            EXPECT_EQ(thumb.pictureSize, c.shown);
            EXPECT_EQ(thumb.bitmap.size(), c.shown / 2);
            EXPECT_TRUE(near(thumb.bitmap.pixel(1, 1), c.topLeft));
        }
        // The name is derived from the file's URI, and the folder is the one for 128 although only
        // 32 was asked for. Looking for the file itself proves that something was stored, which
        // two equal results alone would not.
        const QString stored = cache.root() + "/" + ThumbnailCache::folderOf(128) + "/"
            + ThumbnailCache::fileNameOf(ThumbnailCache::uriOf(path.toStdString()));
        EXPECT_TRUE(QFile::exists(stored)) << stored.toStdString();
    }
}

// Looks at what the corner colour in the table test cannot show: the value of alpha, the depth of
// the ten-bit file and the second way to read a RAW.
TEST_F(PictureFormatsTest, AlphaTenBitsAndTheFullRawComeThrough)
{
    KALMORA_REQUIRE_TOOL("heif-enc", "libheif-examples");
    const auto cases = formatCases();
    const QString alpha = make(cases[2]);
    ASSERT_FALSE(alpha.isEmpty());
    const QImage withAlpha = loadPicture(alpha).valueOr(QImage());
    ASSERT_TRUE(withAlpha.hasAlphaChannel());
    // The source has alpha 0x80, that is 128; a lossy encoder may move it a little.
    EXPECT_NEAR(qAlpha(withAlpha.pixel(10, 10)), 128, 3);

    // The fixture really holds 10 bits per sample (shown by libheif itself).
    const QString tenBits = make(cases[1]);
    const QByteArray bytes = bytesOf(tenBits);
    heif_context* context = heif_context_alloc();
    // The context reads straight from this array, so bytes must stay alive and unchanged until the
    // context is freed below.
    ASSERT_EQ(heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr).code,
              heif_error_Ok);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    EXPECT_EQ(heif_image_handle_get_luma_bits_per_pixel(handle), 10);
    // The handle came from the context, so it is given back first.
    heif_image_handle_release(handle);
    heif_context_free(context);
    // The point (60, 40) is in the blue half, near the corner opposite the one the table test
    // looks at.
    EXPECT_TRUE(near(loadPicture(tenBits).valueOr(QImage()).pixel(60, 40), kBlue));

    // The RAW's sensor data developed: turned like its preview, its own size.
    const QString dng = make(cases.back());
    ASSERT_FALSE(dng.isEmpty());
    const Result<QImage> developed = loadPicture(dng, PictureDetail::Full);
    EXPECT_EQ(developed.valueOr(QImage()).size(), QSize(48, 64)) << developed.outcome().text();
}

namespace {

// Four flat quarters, each a colour of its own: what a reduced decode must keep in place.
QImage quartersPicture(QSize size)
{
    // The four colours are listed as top left, top right, bottom left, bottom right, and no two
    // are alike, so a turn, a mirroring or a shifted block shows at once.
    QImage image(size, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(50, 60, 210), qRgb(230, 210, 50)};
    // Doubling before the division gives 0 or 1 for each half. In a 650 x 490 picture the point
    // (400, 100) has row 100 * 2 / 490 = 0 and column 400 * 2 / 650 = 1, so it takes the second
    // colour. The column changes at x = 325.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours[(y * 2 / size.height()) * 2 + x * 2 / size.width()]);
    return image;
}

// The whole picture at path has the shown size; its thumbnail fitted into 64 too, and it shows
// each quarter's colour and alpha as expected does (the whole picture when null).
void expectThumbnailShows(const QString& path, QSize shown, QImage expected = {})
{
    const Result<QImage> read = loadPicture(path);
    const QImage whole = read.valueOr(QImage());
    // This helper returns nothing, as a function using ASSERT must. A failure ends only the
    // helper, and the caller's loop goes on with its next case.
    ASSERT_EQ(whole.size(), shown) << read.outcome().text();
    const FittedPicture thumb = loadPictureWithin(path, 64);
    EXPECT_EQ(thumb.shownSize, shown);
    // The expected size comes from the same fitting rule the layout uses, so this checks that the
    // decoder agrees with it to the pixel. A side of 650 shrinks to 64, about a tenth.
    ASSERT_EQ(thumb.image.size(), FitWithin(shown.width(), shown.height(), 64, 64)) << thumb.error.toStdString();
    if (expected.isNull())
        expected = whole;
    // The middle of each quarter.
    for (const QPointF at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        // Places are given as fractions because the pictures differ in size: a quarter of the way
        // across is x = 162 at width 650 and x = 16 at width 64. Near the middle of a flat
        // quarter, such rounding does not matter.
        const QRgb want = expected.pixel(int(at.x() * expected.width()), int(at.y() * expected.height()));
        const QRgb got = thumb.image.pixel(int(at.x() * thumb.image.width()), int(at.y() * thumb.image.height()));
        // The comparison by colour leaves alpha out, so it is checked beside it. Pixels of an
        // opaque format read as alpha 255 and pass against each other.
        EXPECT_TRUE(near(got, want, 8) && std::abs(qAlpha(got) - qAlpha(want)) <= 8)
            << at.x() << "," << at.y() << std::hex << " got " << got << " want " << want;
    }
}

// Describes one page for the TIFF writer below; the defaults make a plain upright RGB page with
// interleaved samples.
struct TiffPageSpec {
    QImage image;          // stored as it is, turned by the orientation tag when shown
    int samples = 3;       // 1 grey, 3 RGB, 4 RGB with straight alpha
    int orientation = 1;
    bool planes = false;   // each sample in a plane of its own
};

// Appends one page to an open TIFF: the tags first, then the rows, then the directory that ends
// the page. Two calls therefore write two directories in a row, which is what saveTiff builds on.
void writeTiffPage(TIFF* tif, const TiffPageSpec& page, bool reduced)
{
    // With one known pixel layout the rows below can be read as QRgb values, whatever format the
    // caller's picture has.
    const QImage image = page.image.convertToFormat(QImage::Format_ARGB32);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, page.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation);
    // The compression has to be set before the predictor on the next line: libtiff knows that tag
    // only once a codec that uses it has been chosen. Deflate loses nothing, so any change of
    // colour comes from the reader.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // The small copies used below have 123 rows, which makes 17 strips of 7 and a last one of 4.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 7);   // the last strip holds fewer rows
    if (reduced)
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    // RGB accounts for three samples only, so the fourth must be declared. This value says that it
    // is alpha and that the colours have not been multiplied by it.
    if (page.samples == 4) {
        const uint16_t straight = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &straight);
    }
    const auto sample = [](QRgb c, int s) { return uint8_t(s == 0 ? qRed(c) : s == 1 ? qGreen(c) : s == 2 ? qBlue(c) : qAlpha(c)); };
    // Large enough for interleaved samples: 650 pixels of RGB take 1950 bytes. With separate
    // planes only the first 650 are filled, one sample per pixel.
    std::vector<uint8_t> row(size_t(image.width()) * size_t(page.samples));
    // Separate planes go out one after another, each with its rows from top to bottom, because
    // compressed strips can only be written in order. Interleaved samples need a single round,
    // with plane 0.
    for (int plane = 0; plane < (page.planes ? page.samples : 1); ++plane)
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // Counts the samples stored in this row, which works for both layouts: with planes the
            // condition below lets just one sample of each pixel through.
            size_t at = 0;
            for (int x = 0; x < image.width(); ++x)
                for (int s = 0; s < page.samples; ++s)
                    if (!page.planes || s == plane)
                        row[at++] = page.samples == 1 ? uint8_t(qGray(line[x])) : sample(line[x], s);
            // The row is filled anew for each call, also because libtiff may alter the buffer it
            // is given when it applies the predictor.
            TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(plane));
        }
    TIFFWriteDirectory(tif);
}

// A TIFF of one picture and, when copy is given, a reduced copy of it in a SubIFD.
bool saveTiff(const QString& path, const TiffPageSpec& whole, const QImage& copy = {})
{
    // Opening with "w" replaces a file of that name. This is the one failure reported; the caller
    // learns of later trouble only when the file is read back.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    // Setting this tag on the first page tells libtiff to store the next directory as its SubIFD
    // and to fill in the offset itself, so the zero is only a place holder. It must be set before
    // the first page is written, and the copy must be the very next page.
    if (!copy.isNull()) {
        toff_t placeholder = 0;
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &placeholder);
    }
    writeTiffPage(tif, whole, false);
    if (!copy.isNull()) {
        // The copy keeps the samples, planes and orientation of the main page; only the pixels
        // differ, so it is turned on display as the whole picture is.
        TiffPageSpec reduced = whole;
        reduced.image = copy;
        writeTiffPage(tif, reduced, true);
    }
    TIFFClose(tif);
    return true;
}

} // namespace

// Thumbnails decoded at reduced size (libjxl's and libheif's buffers averaged down, libwebp's
// scaling, libjpeg's scaled decoding of a turned and of a progressive JPEG, a TIFF's reduced
// copy) show the same picture, upright, as the whole one fitted.
TEST_F(PictureFormatsTest, ReducedDecodesShowWhatTheWholePictureShows)
{
    // Sides no whole factor divides: the last blocks of a reduced decode hold fewer pixels.
    const QImage quarters = quartersPicture({650, 490});
    const QString png = dir_.filePath("quarters.png"), turnedJpeg = dir_.filePath("quarters-turned.jpg");
    ASSERT_TRUE(quarters.save(png));
    // Stored as 650 x 490 and turned on display, which is why the cases made from this file expect
    // 490 x 650.
    ASSERT_TRUE(saveJpegWithOrientation(quarters, turnedJpeg, 6));
    // A TIFF carrying a reduced copy of another colour: the thumbnail comes from the copy.
    const QString tiffSmall = dir_.filePath("small.png");
    // Swapping red and blue marks the copy: its top left is (40, 40, 220) where the whole picture
    // has (220, 40, 40). At about a quarter of the size, 163 x 123, it is still larger than the 64
    // x 64 the thumbnail needs.
    ASSERT_TRUE(quartersPicture({163, 123}).rgbSwapped().save(tiffSmall));
    struct Case {
        const char* file;
        const char* tool;
        // The word OUT stands for the output path, which is known only when the case runs, as each
        // tool expects it in a different place.
        QStringList args;
        QSize shown;
        bool fromReducedCopy;
    };
    const Case cases[] = {
        {"q.heic", "heif-enc", {"-q", "90", png, "-o", "OUT"}, {650, 490}, false},
        {"q.avif", "avifenc", {"-s", "10", png, "OUT"}, {650, 490}, false},
        {"q.jxl", "cjxl", {png, "OUT", "-d", "1"}, {650, 490}, false},
        {"l.jxl", "cjxl", {png, "OUT", "-d", "0"}, {650, 490}, false},
        {"t.jxl", "cjxl", {turnedJpeg, "OUT"}, {490, 650}, false},
        {"q.webp", "convert", {png, "-quality", "90", "OUT"}, {650, 490}, false},
        {"t.jpg", "cp", {turnedJpeg, "OUT"}, {490, 650}, false},
        {"p.jpg", "convert", {png, "-interlace", "JPEG", "-sampling-factor", "2x2", "-quality", "90", "OUT"}, {650, 490}, false},
        {"r.tif", "convert", {png, tiffSmall, "-define", "tiff:subfiletype=REDUCEDIMAGE", "OUT"}, {650, 490}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!hasTool(c.tool)) {
            std::cout << "[  SKIPPED ] " << c.file << ": needs " << c.tool << "\n";
            continue;
        }
        const QString path = dir_.filePath(c.file);
        // The table is constant, so the path is filled into a copy of the arguments.
        QStringList args = c.args;
        args.replaceInStrings("OUT", path);
        QString said;
        ASSERT_TRUE(runTool(c.tool, args, &said)) << said.toStdString();
        // For the TIFF with a copy the thumbnail must show the swapped colours while the whole
        // picture still measures 650 x 490. The other cases pass no picture and are compared with
        // their own full decode.
        expectThumbnailShows(path, c.shown, c.fromReducedCopy ? quarters.rgbSwapped() : QImage());
    }
}

// A TIFF thumbnail is averaged down strip by strip, from a reduced copy in a SubIFD when
// there is one; it shows what the whole picture shows, upright, alpha and grey kept. A layout
// read by the toolkit instead (separate planes) gives the same.
TEST_F(PictureFormatsTest, TiffThumbnailsShowWhatTheWholePictureShows)
{
    // ARGB32 is needed so that the copy made next can hold alpha values.
    QImage quarters = quartersPicture({650, 490}).convertToFormat(QImage::Format_ARGB32);
    QImage seeThrough = quarters;
    for (int y = 0; y < seeThrough.height(); ++y)
        for (int x = 0; x < seeThrough.width(); ++x) {
            const QRgb c = seeThrough.pixel(x, y);
            // Alpha is 250 on the left and 90 on the right, far more apart than the 8 the
            // comparison allows. A thumbnail that drops alpha, or fails to turn it along with the
            // colours, cannot pass.
            seeThrough.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), x < seeThrough.width() / 2 ? 250 : 90));
        }
    const QImage copy = quartersPicture({163, 123}).rgbSwapped();
    struct Case {
        const char* name;
        TiffPageSpec page;
        QSize shown;
        bool withCopy;
    };
    // Orientation 6 is a quarter turn clockwise, 8 a quarter turn anticlockwise and 3 a half turn.
    // The first two exchange the sides, 650 x 490 becoming 490 x 650; the half turn keeps them.
    const Case cases[] = {
        {"rgb", {quarters, 3, 1, false}, {650, 490}, false},
        {"rgb turned", {quarters, 3, 6, false}, {490, 650}, false},
        {"grey turned", {quarters, 1, 8, false}, {490, 650}, false},
        {"alpha", {seeThrough, 4, 3, false}, {650, 490}, false},
        {"planes", {quarters, 3, 1, true}, {650, 490}, false},
        {"reduced copy", {quarters, 3, 1, false}, {650, 490}, true},
        {"reduced copy turned", {quarters, 3, 6, false}, {490, 650}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so "rgb turned" is written to rgb-turned.tif and
        // each case has a file of its own.
        const QString path = dir_.filePath(QStringLiteral("%1.tif").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        ASSERT_TRUE(saveTiff(path, c.page, c.withCopy ? copy : QImage()));
        // The size must be that of the main page, also when a smaller copy is present.
        EXPECT_EQ(readPictureSize(path).valueOr(QSize()), c.shown);
        // The copy's colours, turned as the whole is. Straight alpha is compared with the
        // picture itself: the toolkit's reader hands such a TIFF's colours over premultiplied
        // in a picture that says they are not (too dark where it is see-through).
        QImage expected = c.page.samples == 4 ? uprightImage(c.page.image, c.page.orientation) : QImage();
        // The copy is written as a TIFF by itself and loaded whole, so the expected picture has
        // been through the same grey, plane and turning steps. Both cases with a copy use this one
        // file name, the second replacing the first.
        if (c.withCopy) {
            TiffPageSpec reduced = c.page;
            reduced.image = copy;
            const QString alone = dir_.filePath("copy-alone.tif");
            ASSERT_TRUE(saveTiff(alone, reduced));
            expected = loadPicture(alone).valueOr(QImage());
        }
        // A picture left null up to here makes the helper compare the thumbnail with the whole
        // decode.
        expectThumbnailShows(path, c.shown, expected);
    }
}

// A camera RAW measures as its developed picture everywhere (the photo's own size), while
// the list, the gallery and the thumbnails show the camera's preview of it.
TEST_F(PictureFormatsTest, ARawMeasuresAsItsDevelopedPictureAndShowsItsPreview)
{
    // The sensor picture is 96 x 72 and the preview 64 x 48, so the size of a result tells which
    // of the two it came from. Orientation 8 turns both: 72 x 96 developed, 48 x 64 as preview.
    MiniDngOptions options;
    options.raw = {96, 72};
    options.orientation = 8;
    const QString dng = dir_.filePath("p.dng");
    ASSERT_TRUE(saveMiniDng(dng, halvesPicture({64, 48}), options));
    const QSize developed(72, 96);
    const Result<QSize> size = readPictureSize(dng);
    EXPECT_EQ(size.valueOr(QSize()), developed) << size.outcome().text();
    EXPECT_EQ(readPictureInfo(dng).shownSize, developed);
    // With no detail asked for, loading gives the preview, so this size differs on purpose from
    // the one measured above.
    EXPECT_EQ(loadPicture(dng).valueOr(QImage()).size(), QSize(48, 64));
    const ThumbResult thumb = makeThumbnail({0, dng, false}, 32);
    ASSERT_TRUE(thumb.ok) << thumb.error.toStdString();
    // The thumbnail reports the size of the developed picture even though its pixels come from the
    // preview.
    EXPECT_EQ(thumb.pictureSize, developed);
    EXPECT_LE(std::max(thumb.bitmap.width(), thumb.bitmap.height()), 32);
    // Both pictures have the ratio 3 to 4, 48 / 64 and 72 / 96 alike. The margin allows for sides
    // rounded to whole pixels.
    EXPECT_NEAR(double(thumb.bitmap.width()) / thumb.bitmap.height(), 0.75, 0.03);
    const Result<QImage> full = loadPicture(dng, PictureDetail::Full);
    EXPECT_EQ(full.valueOr(QImage()).size(), developed) << full.outcome().text();

    // Without a preview the developed picture is what shows.
    options.withPreview = false;
    // The options keep their size and orientation from above, so the same 72 x 96 is expected, now
    // from plain loading as well.
    const QString bare = dir_.filePath("bare.dng");
    ASSERT_TRUE(saveMiniDng(bare, halvesPicture({64, 48}), options));
    const Result<QSize> bareSize = readPictureSize(bare);
    EXPECT_EQ(bareSize.valueOr(QSize()), developed) << bareSize.outcome().text();
    const Result<QImage> bareWhole = loadPicture(bare);
    EXPECT_EQ(bareWhole.valueOr(QImage()).size(), developed) << bareWhole.outcome().text();
}

// Each case is tried under a wrong name and then cut at several lengths, once more passing over
// those whose tool is missing.
TEST_F(PictureFormatsTest, ContentDecidesWhenTheExtensionLiesAndBrokenFilesFailCleanly)
{
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.name);
        if (c.tool && !hasTool(c.tool))
            continue;
        const QString path = make(c);
        ASSERT_FALSE(path.isEmpty());
        const QByteArray bytes = bytesOf(path);

        // Named as another picture kind: still decoded (by its content).
        const bool isJpeg = QString(c.file).endsWith(".jpg");
        // The wrong extension is added after the real one, as in misnamed-a.heic.jpg, and the last
        // one counts. JPEG files are named png instead, since jpg would be no lie for them.
        const QString misnamed = dir_.filePath(QString("misnamed-%1.%2").arg(c.file, isJpeg ? "png" : "jpg"));
        ASSERT_TRUE(writeBytes(misnamed, bytes));
        const bool rawAsTiff = QString(c.file).endsWith(".dng");   // TIFF inside: the extension decides
        if (!rawAsTiff) {
            const Result<QImage> read = loadPicture(misnamed);
            EXPECT_EQ(read.valueOr(QImage()).size(), c.shown) << read.outcome().text();
            EXPECT_EQ(readPictureSize(misnamed).valueOr(QSize()), c.shown);
        }

        // Cut short: an error, never a crash; what is decoded keeps the picture's size.
        for (const int keep : {0, 12, 40, int(bytes.size()) / 2}) {
            // The length is added to the trace, so a failure names both the format and the cut.
            SCOPED_TRACE(keep);
            const QString cut = dir_.filePath(QString("cut%1-%2").arg(keep).arg(c.file));
            ASSERT_TRUE(writeBytes(cut, bytes.left(keep)));
            const Result<QImage> image = loadPicture(cut);
            // Up to 40 bytes there is too little for a picture, so loading must fail and say why.
            // At half the length a decoder may give up or return what it has, but never an image
            // of another size. A half no longer than 40 bytes falls under the strict rule as well.
            if (keep <= 40) {
                ASSERT_FALSE(image.ok());
                EXPECT_FALSE(image.outcome().message().empty());
            } else if (image.ok()) {
                EXPECT_EQ(image.value().size(), c.shown);
            }
            (void)readPictureSize(cut);
            // These calls may succeed or fail on a cut file, so their results are not looked at;
            // the point is that they return at all.
            readPictureInfo(cut);
            loadPictureWithin(cut, 16);
        }
    }
}

// Each file claims a huge picture but holds next to no pixel data, so a reader has to judge by the
// declared size. At 4 bytes a pixel, 60000 x 60000 would ask for 14.4 GB.
TEST_F(PictureFormatsTest, DeclaredSizesOverTheLimitAreRefusedBeforeAllocating)
{
    // PNG stores its numbers with the highest byte first.
    const auto be32 = [](uint32_t v) {
        const char b[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // WebP stores the canvas sides in three bytes each, lowest byte first.
    const auto le24 = [](uint32_t v) {
        const char b[] = {char(v), char(v >> 8), char(v >> 16)};
        return QByteArray(b, 3);
    };
    // The lengths are passed explicitly because the literals contain zero bytes; without them
    // QByteArray would stop at the first one.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(60000) + be32(60000)
        + QByteArray("\x08\x02\0\0\0", 5) + QByteArray(4, '\0') + QByteArray(64, '\0');
    // The extended WebP header stores each side less one, so 16383 declares a canvas of 16384 x
    // 16384.
    const QByteArray webp = QByteArray("RIFF\x30\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0", 24) + le24(16383) + le24(16383)
        + QByteArray("VP8L\x10\0\0\0\x2f\xff\xff\xff\xff\0\0\0\0\0\0\0\0\0\0\0", 24);
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xc0\0\x11\x08", 7) + QByteArray("\xfd\xe8\xfd\xe8", 4)
        + QByteArray("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01\xff\xd9", 12);
    // Without a preview there is nothing smaller to fall back on, and leaving out the sensor data
    // keeps the file small while its tags still declare 30000 x 30000.
    MiniDngOptions huge;
    huge.raw = {30000, 30000};
    huge.withPreview = false;
    huge.writeRawData = false;
    const QByteArray dng = miniDng(halvesPicture({64, 48}), huge);
    const std::pair<const char*, QByteArray> cases[] = {{"huge.png", png}, {"huge.webp", webp}, {"huge.jpg", jpeg},
                                                         {"huge.dng", dng}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = dir_.filePath(name);
        ASSERT_TRUE(writeBytes(path, bytes));
        // The refusal has to hold on all three ways in: plain loading, full detail and fitting
        // into 64, where reduced decoding must not slip past the limit.
        const Result<QImage> preview = loadPicture(path);
        ASSERT_FALSE(preview.ok());
        EXPECT_FALSE(preview.outcome().message().empty());
        EXPECT_FALSE(loadPicture(path, PictureDetail::Full).ok());
        EXPECT_TRUE(loadPictureWithin(path, 64).image.isNull());
    }
}

// The files are copies of a good PNG, so only the extension can be the reason they are refused.
// This marks the border of the rule that content decides: it helps when the extension is a known
// picture kind or absent, and not when it is unknown.
TEST_F(PictureFormatsTest, UnknownExtensionsFailAsBefore)
{
    const QString wmf = dir_.filePath("a.wmf");
    ASSERT_TRUE(QFile::copy(sources_.png, wmf));
    const QString xyz = dir_.filePath("a.xyz");
    ASSERT_TRUE(QFile::copy(sources_.png, xyz));
    for (const QString& path : {wmf, xyz}) {
        const Result<QImage> picture = loadPicture(path);
        ASSERT_FALSE(picture.ok());
        EXPECT_EQ(failureReason(picture.outcome()), "Unknown picture extension");
        EXPECT_FALSE(readPictureSize(path).ok());
        EXPECT_FALSE(readPictureInfo(path).ok);
    }
    // Without an extension the content decides.
    const QString bare = dir_.filePath("bare");
    ASSERT_TRUE(QFile::copy(sources_.png, bare));
    EXPECT_EQ(loadPicture(bare).valueOr(QImage()).size(), QSize(64, 48));
}

// Plays the same three frames from a GIF and from a WebP and expects identical lists, although the
// two formats store their delays differently.
TEST_F(PictureFormatsTest, AnimationsPlayWithTheirOwnDelaysAndThumbnailTheFirstFrame)
{
    KALMORA_REQUIRE_TOOL("convert", "imagemagick");
    QImage red(40, 30, QImage::Format_RGB32), green(40, 30, QImage::Format_RGB32), blue(40, 30, QImage::Format_RGB32);
    red.fill(kRed);
    green.fill(qRgb(0, 255, 0));
    blue.fill(kBlue);
    const QString r = dir_.filePath("r.png"), g = dir_.filePath("g.png"), b = dir_.filePath("b.png");
    red.save(r);
    green.save(g);
    blue.save(b);
    QString said;
    const QString gif = dir_.filePath("anim.gif"), webp = dir_.filePath("anim.webp");
    // GIF counts delays in hundredths of a second: 10, 25 and 40 become 100, 250 and 400 ms. Each
    // -delay applies to the picture read after it, so it has to stand before its file.
    ASSERT_TRUE(runTool("convert", {"-delay", "10", r, "-delay", "25", g, "-delay", "40", b, "-loop", "0", gif}, &said))
        << said.toStdString();
    // Here the delays are given in milliseconds at once and match the converted GIF values.
    ASSERT_TRUE(writeBytes(webp, animatedWebp({{red, 100}, {green, 250}, {blue, 400}})));
    for (const QString& path : {gif, webp}) {
        SCOPED_TRACE(path.toStdString());
        const Result<std::vector<AnimationFrame>> read = loadAnimation(path);
        const std::vector<AnimationFrame> frames = read.valueOr({});
        ASSERT_EQ(frames.size(), 3u) << read.outcome().text();
        // Three different delays, so a reader that uses one delay for all frames, or shifts them
        // by one, fails.
        const int delays[] = {100, 250, 400};
        const QRgb colours[] = {kRed, qRgb(0, 255, 0), kBlue};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(frames[i].delayMs, delays[i]) << i;
            EXPECT_EQ(frames[i].image.size(), QSize(40, 30));
            EXPECT_TRUE(near(frames[i].image.pixel(20, 15), colours[i])) << i;
        }
        EXPECT_EQ(readPictureInfo(path).frames, 3);
        const ThumbResult thumb = makeThumbnail({0, path, false}, 20);
        ASSERT_TRUE(thumb.ok) << thumb.error.toStdString();
        // A thumbnail of 20 x 15 has its middle near (10, 7). Red there means the first frame was
        // taken, not the last or a blend.
        EXPECT_TRUE(near(thumb.bitmap.pixel(10, 7), kRed));
    }
    // A still picture is one frame.
    EXPECT_EQ(loadAnimation(r).valueOr({}).size(), 1u);
    // The bytes of a still picture are no animation; bare bytes name no file.
    const Result<std::vector<AnimationFrame>> still = decodeAnimation(bytesOf(r));
    // The two ways in differ for a still picture: loading by path gives one frame, as checked
    // above, while decoding bytes as an animation reports an error.
    ASSERT_FALSE(still.ok());
    EXPECT_EQ(failureReason(still.outcome()), "Not an animated picture");
    EXPECT_TRUE(still.outcome().file().empty());
}

namespace {

// Gives the largest difference in any one colour channel of any pixel, without alpha, so a single
// wrong pixel counts. The loops follow the size of a: b must be at least as large, and an empty a
// gives 0, which looks like a perfect match. Check the sizes first.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Flat patches on JPEG's 16-pixel blocks, saturated where gamuts and inks differ most.
QImage patchesPicture()
{
    QImage patches(64, 32, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(200, 120, 40),
                            qRgb(40, 180, 200), qRgb(128, 128, 128), qRgb(255, 255, 0), qRgb(90, 20, 160)};
    // Four patches to a row, two rows: the point (40, 20) has 20 / 16 = 1 and 40 / 16 = 2, so it
    // takes colour 1 * 4 + 2 = 6, yellow.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            patches.setPixel(x, y, colours[(y / 16) * 4 + x / 16]);
    return patches;
}

} // namespace

// Little CMS's own tools serve as the measure, so the test holds no colour values of its own for
// what P3 should look like in sRGB.
TEST_F(PictureFormatsTest, WideGamutPicturesAreShownInSrgbAsLittleCmsToolsConvertThem)
{
    KALMORA_REQUIRE_TOOL("convert", "imagemagick");
    KALMORA_REQUIRE_TOOL("tificc", "liblcms2-utils");
    KALMORA_REQUIRE_TOOL("jpgicc", "liblcms2-utils");
    const QString icc = dir_.filePath("p3.icc");
    ASSERT_TRUE(saveProfile(displayP3Profile(), icc));
    const QImage patches = patchesPicture();
    const QString plain = dir_.filePath("patches.png");
    patches.save(plain);

    struct Case { const char* file; const char* refTool; QStringList refArgs; };
    const QString tif = dir_.filePath("p3.tif"), jpg = dir_.filePath("p3.jpg"), png = dir_.filePath("p3.png");
    const QString refTif = dir_.filePath("ref.tif"), refJpg = dir_.filePath("ref.jpg");
    QString said;
    // The PNG carries no profile, so ImageMagick only attaches this one and leaves the numbers as
    // they are. The same numbers now mean other colours, and that is what a reader has to convert.
    ASSERT_TRUE(runTool("convert", {plain, "-profile", icc, tif}, &said)) << said.toStdString();
    // Full quality and no reduced colour resolution keep JPEG's own losses well below the effect
    // being measured.
    ASSERT_TRUE(runTool("convert", {plain, "-profile", icc, "-quality", "100", "-sampling-factor", "1x1", jpg}, &said))
        << said.toStdString();
    ASSERT_TRUE(runTool("convert", {plain, "-profile", icc, png}, &said)) << said.toStdString();
    // Given no output profile, tificc and jpgicc convert from the embedded one to sRGB.
    ASSERT_TRUE(runTool("tificc", {tif, refTif}, &said)) << said.toStdString();
    ASSERT_TRUE(runTool("jpgicc", {"-q", "100", jpg, refJpg}, &said)) << said.toStdString();
    const QImage reference = QImage(refTif).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), patches.size());
    // The conversion is no no-op: P3's green lies well outside sRGB.
    ASSERT_GT(largestDifference(reference, patches), 20);

    // TIFF and PNG hold the same exact numbers and share one reference. The JPEG has its own,
    // because its numbers were already changed slightly by compression before any conversion.
    const std::pair<QString, QImage> cases[] = {{tif, reference}, {png, reference}, {jpg, QImage(refJpg)}};
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(readPictureInfo(path).icc);
        const Result<QImage> read = loadPicture(path);
        const QImage shown = read.valueOr(QImage());
        ASSERT_EQ(shown.size(), patches.size()) << read.outcome().text();
        // Two steps of 255 leave room for rounding in two separate conversions, far below the more
        // than 20 that skipping the conversion would cause.
        EXPECT_LE(largestDifference(shown, expected), 2);
        // Thumbnails too: a patch's middle keeps its colour.
        const FittedPicture thumb = loadPictureWithin(path, 32);
        ASSERT_EQ(thumb.image.size(), QSize(32, 16));
        // At half size each 16-pixel patch is 8 wide, so (4, 4) in the thumbnail is the middle of
        // the same patch as (8, 8) in the whole. A tolerance of 3 accepts differences up to 2.
        EXPECT_TRUE(near(thumb.image.pixel(4, 4), expected.pixel(8, 8), 3));
    }
    // The counterpart to the check in the loop: the flag must be false for a file without a
    // profile.
    EXPECT_FALSE(readPictureInfo(plain).icc);
}

// CMYK (as print work stores it, inverted with Adobe's marker) and grey JPEGs whose profile
// says what their numbers mean: shown as jpgicc converts them, thumbnails too.
TEST_F(PictureFormatsTest, CmykAndGreyJpegsAreShownThroughTheirProfiles)
{
    KALMORA_REQUIRE_TOOL("convert", "imagemagick");
    KALMORA_REQUIRE_TOOL("jpgicc", "liblcms2-utils");
    const QString plain = dir_.filePath("patches.png");
    ASSERT_TRUE(patchesPicture().save(plain));
    struct Case {
        const char* name;
        QByteArray profile;
        const char* colourSpace;
        int naiveDifference;   // at least this far from the toolkit's own reading
    };
    const Case cases[] = {{"cmyk", cmykProfile(), "CMYK", 20}, {"grey", linearGrayProfile(), "Gray", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString icc = dir_.filePath(QString("%1.icc").arg(c.name));
        ASSERT_TRUE(saveProfile(c.profile, icc));
        const QString jpg = dir_.filePath(QString("%1.jpg").arg(c.name)), ref = dir_.filePath(QString("ref-%1.jpg").arg(c.name));
        QString said;
        // Written at full quality and full colour resolution, so that the comparison measures the
        // profile and not the compression.
        ASSERT_TRUE(runTool("convert", {plain, "-colorspace", c.colourSpace, "-profile", icc, "-quality", "100",
                                        "-sampling-factor", "1x1", jpg}, &said)) << said.toStdString();
        ASSERT_TRUE(runTool("jpgicc", {"-q", "100", jpg, ref}, &said)) << said.toStdString();
        const QImage expected = QImage(ref).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(expected.size(), QSize(64, 32));
        // The profile matters: without it the numbers read otherwise.
        EXPECT_GT(largestDifference(QImage(jpg).convertToFormat(QImage::Format_RGB32), expected), c.naiveDifference);

        EXPECT_TRUE(readPictureInfo(jpg).icc);
        const Result<QImage> read = loadPicture(jpg);
        const QImage shown = read.valueOr(QImage());
        ASSERT_EQ(shown.size(), QSize(64, 32)) << read.outcome().text();
        // Four inks or a single grey channel, the result is the same opaque RGB format that other
        // pictures are shown in.
        EXPECT_EQ(shown.format(), QImage::Format_RGB32);
        EXPECT_LE(largestDifference(shown, expected), 2);
        const FittedPicture thumb = loadPictureWithin(jpg, 32);
        ASSERT_EQ(thumb.image.size(), QSize(32, 16));
        EXPECT_TRUE(near(thumb.image.pixel(4, 4), expected.pixel(8, 8), 3)) << std::hex << thumb.image.pixel(4, 4);
        // The last patch as well, since thumbnail (28, 12) is (56, 24) in the whole picture. A
        // decode that is right only in its first block would pass the check above and fail here.
        EXPECT_TRUE(near(thumb.image.pixel(28, 12), expected.pixel(56, 24), 3)) << std::hex << thumb.image.pixel(28, 12);
    }
}

// Hands the header reader short byte strings, some whole and some cut, and checks both what it
// finds and what it admits not to know.
TEST(PictureHeadersTest, HeaderReadersStayWithinTheirBytes)
{
    struct Case { const char* name; QByteArray bytes; PictureKind kind; QSize shown; };
    // An empty size means that the kind is recognised but no size can be given. The top-down BMP
    // has a negative height, which must come out as 3 rows, and the TIFF is stored 7 x 5 and
    // turned by its orientation to 5 x 7. The JPEG literal is split before Exif because its E is a
    // hex digit and would otherwise join the escape in front of it.
    const Case cases[] = {
        {"gif", QByteArray("GIF89a\x10\x00\x20\x00", 10), PictureKind::Gif, {16, 32}},
        {"bmp top-down", QByteArray("BM", 2) + QByteArray(12, '\0') + QByteArray("\x28\0\0\0\x05\0\0\0\xfd\xff\xff\xff", 12),
         PictureKind::Bmp, {5, 3}},
        {"webp lossless", QByteArray("RIFF\0\0\0\0WEBPVP8L\0\0\0\0\x2f\x09\xc0\x00\x00", 25), PictureKind::Webp, {10, 4}},
        {"tiff turned", QByteArray("MM\0\x2a\0\0\0\x08\0\x03" "\x01\x00\0\x03\0\0\0\x01\0\x07\0\0" "\x01\x01\0\x03\0\0\0\x01\0\x05\0\0"
                                   "\x01\x12\0\x03\0\0\0\x01\0\x08\0\0", 46), PictureKind::Tiff, {5, 7}},
        {"jpeg cut in its header", QByteArray("\xff\xd8\xff\xe1\xff\xff" "Exif", 10), PictureKind::Jpeg, {}},
        {"jxl", QByteArray("\xff\x0a", 2), PictureKind::Jxl, {}},
        {"nothing", QByteArray(), PictureKind::Unknown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of exactly its size, so a read past the end shows under the sanitizer.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.end());
        const PictureHeader h = readPictureHeader(exact.data(), exact.size());
        EXPECT_EQ(h.kind, c.kind);
        // A default QSize is invalid, so one column of the table says both whether a size is
        // expected and which.
        EXPECT_EQ(h.sized, c.shown.isValid());
        if (h.sized) {
            EXPECT_EQ(QSize(h.shownWidth(), h.shownHeight()), c.shown);
        }
        // None of these inputs holds a profile, so the search has to end empty, also in the JPEG
        // that breaks off inside a segment.
        EXPECT_TRUE(embeddedIccProfile(exact.data(), exact.size()).empty());
    }
}

TEST(PictureHeadersTest, TiffPagesFollowTheChainOnceAndStayWithinTheirBytes)
{
    // One IFD (a reduced 5 x 3 picture) whose next pointer is itself, and one cut off after it.
    const QByteArray looped = QByteArray("II\x2a\0\x08\0\0\0\x03\0", 10) + QByteArray("\xfe\0\x04\0\x01\0\0\0\x01\0\0\0", 12)
        + QByteArray("\0\x01\x03\0\x01\0\0\0\x05\0\0\0", 12) + QByteArray("\x01\x01\x03\0\x01\0\0\0\x03\0\0\0", 12)
        + QByteArray("\x08\0\0\0", 4);
    // Copied into a buffer of exactly this length, for the same reason as in the test above.
    std::vector<uint8_t> exact(looped.begin(), looped.end());
    const std::vector<TiffPage> pages = tiffPages(exact.data(), exact.size());
    // The directory names its own offset, 8, as the next one. A reader that follows the chain
    // without remembering where it has been would never end or would list the page again and
    // again.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 5);
    EXPECT_EQ(pages[0].height, 3);
    EXPECT_TRUE(pages[0].reduced);
    // Tries each shorter length of the 50 bytes: 10 up to the entry count, three entries of 12 and
    // the 4 of the next pointer. Whether a cut directory still counts as a page is left open, but
    // there can be no second one. At length 0 the reader may even be given a null pointer.
    for (size_t keep = 0; keep < exact.size(); ++keep) {
        std::vector<uint8_t> cut(exact.begin(), exact.begin() + long(keep));
        EXPECT_LE(tiffPages(cut.data(), cut.size()).size(), 1u);
    }
}
