// libFuzzer target for the picture readers every view uses: the header size (width and
// height as shown, EXIF orientation applied) and the fitted thumbnail decode, for every kind
// the program reads (JPEG, PNG, GIF, BMP, WebP, HEIF, AVIF, JPEG XL, TIFF, camera RAW). The
// first byte picks the file's extension (the reader follows it); the rest is the file.
// Oracles: a fitted picture lies within its box and is 32 bits per pixel; its shown size
// is the one the header reader gives when both succeed; orientation turns the sides at
// most (the area stays).

#include "FuzzSupport.h"
#include "pictures/PictureReader.h"

#include <QCoreApplication>
#include <QImageReader>

using namespace kalmora;

// The sanitizer's quarantine of freed pictures would count against the fuzzer's memory limit.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);  // the toolkit's format plug-ins load through it
    // The program lets pictures of up to 512 MB decode; here the ceiling is 64 MB, so that a
    // picture the limit lets through, its 32-bit and scaled copies and the sanitizer's
    // quarantine of freed memory stay under the fuzzer's 512 MB memory limit: only
    // allocations beyond the limit are reported.
    (void)readPictureSize(QStringLiteral("/nonexistent/raise-the-limit-first.png"));
    QImageReader::setAllocationLimit(64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // New kinds go at the end, so that the seeds keep their meaning.
    static const char* const kExtensions[] = {"jpg", "png", "gif", "bmp", "webp", "jpeg", "heic", "avif", "jxl", "tif", "dng"};
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    const int box = 16 + (data[0] >> 4) * 16;
    const std::string path = fuzz::scratchFile(std::string("picture.") + extension,
                                               std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const QString name = QString::fromStdString(path);

    const Result<QSize> read = readPictureSize(name);
    const QSize header = read.valueOr(QSize());
    fuzz::check(header.isValid() || !read.outcome().message().empty(), "no size and no reason");

    const FittedPicture fitted = loadPictureWithin(name, box);
    if (fitted.image.isNull()) {
        fuzz::check(!fitted.error.isEmpty(), "no picture and no reason");
        return 0;
    }
    fuzz::check(fitted.image.width() <= box && fitted.image.height() <= box, "fitted picture exceeds its box");
    fuzz::check(fitted.image.depth() == 32, "fitted picture not 32 bits per pixel");
    fuzz::check(fitted.shownSize.isValid(), "fitted picture without its shown size");
    if (header.isValid())
        fuzz::check(qint64(header.width()) * header.height()
                        == qint64(fitted.shownSize.width()) * fitted.shownSize.height(),
                    "header size and decoded size have different areas");
    return 0;
}
