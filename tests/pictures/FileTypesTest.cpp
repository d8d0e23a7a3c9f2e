/*
 * Checks how a file's extension decides whether it is accepted and how its type is described.
 * Acceptance and description both ignore case and match parts of listed extensions, and the filter
 * string is compared with the table of picture formats so that the two stay in step. The tests
 * need no files, since all the functions work on strings.
 */
#include "pictures/FileTypes.h"
#include "pictures/PictureFormats.h"

#include <gtest/gtest.h>

namespace kalmora {
namespace {

TEST(FileTypes, SupportedExtensionsIsAPlainSubstringTest)
{
    const std::pair<const char*, bool> cases[] = {
        {".jpg", true}, {".JPG", true}, {".jpeg", true}, {".jpe", true}, {".gif", true}, {".bmp", true},
        {".png", true}, {".wmf", true}, {".jp", true}, {".pn", true}, {".g", true},  // parts of listed ones
        {".HEIC", true}, {".heif", true}, {".avif", true}, {".jxl", true}, {".webp", true}, {".tif", true},
        {".tiff", true}, {".dng", true}, {".CR3", true}, {".nef", true}, {".arw", true}, {".rw2", true},
        {".he", true}, {".mng", false}, {".txt", false}, {".jpgx", false}, {".psd", false}, {"", false}};
    for (const auto& [ext, accepted] : cases)
        EXPECT_EQ(IsSupportedExtension(ext), accepted) << ext;
}

TEST(FileTypes, TheFilterIsTheOldStringWithEveryFormatOfTheTableAdded)
{
    EXPECT_STREQ(SupportedExtensions, " .jpg .jpeg .jpe .gif .bmp .png .wmf ");
    const std::string filter = PictureFilter;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // "starts with" test.
    EXPECT_EQ(filter.rfind(std::string(SupportedExtensions).substr(0, 35), 0), 0u) << filter;
    EXPECT_EQ(filter.back(), ' ');
    for (const PictureFormat& format : pictureFormats()) {
        std::string list = format.extensions;
        // Walks a list that begins and ends with a space. In " .tif .tiff " it takes characters 1
        // to 4, then 6 to 10, and stops at 12, the size. Without the closing space, end + 1 would
        // wrap to 0 and the loop would not end.
        for (size_t at = 1; at < list.size();) {
            const size_t end = list.find(' ', at);
            const std::string ext = list.substr(at, end - at);
            if (ext != ".mng") {
                // The spaces on both sides demand a whole entry. Without them ".tif" would be
                // found inside ".tiff".
                EXPECT_NE(filter.find(" " + ext + " "), std::string::npos) << ext;
            }
            at = end + 1;
        }
    }
}

TEST(FileTypes, TypeDescriptionByFirstMatchingRule)
{
    // A part such as ".jp" gets the first description it fits, and an unknown extension such as
    // ".psd" is returned as its own description. ".mng" has a description although it is not
    // accepted above.
    const std::pair<const char*, const char*> cases[] = {
        {".JPG", "JPEG Image File"}, {".jpe", "JPEG Image File"}, {".png", "Portable Network Graphics Image"},
        {".mng", "Portable Network Graphics Image"}, {".bmp", "Windows Bitmap Image Files"},
        {".wmf", "Windows GDI Meta File"}, {".gif", "Compuserve Animated Graphic, (.gif)"},
        {".jp", "JPEG Image File"}, {".TIFF", "TIFF Image File"}, {".tif", "TIFF Image File"},
        {".heic", "HEIF Image (HEIC)"}, {".HEIF", "HEIF Image (HEIC)"}, {".avif", "AV1 Image File (AVIF)"},
        {".jxl", "JPEG XL Image"}, {".webp", "WebP Image"}, {".nef", "Camera RAW Image"},
        {".DNG", "Camera RAW Image"}, {".psd", ".psd"}, {"", ""}};
    for (const auto& [ext, text] : cases)
        EXPECT_EQ(FileTypeDescription(ext), text) << ext;
}

TEST(FileTypes, ExtensionOfTheNameOnly)
{
    // Only the part after the last slash counts, so the dot in the folder name is ignored. Case is
    // kept, and of several dots the last one decides.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/PHOTO.JPG"), ".JPG");
    EXPECT_EQ(ExtractFileExt("/a/x.tar.gz"), ".gz");
}

} // namespace
} // namespace kalmora
