#include "pictures/FileTypes.h"

#include <gtest/gtest.h>

namespace kalmora {
namespace {

TEST(FileTypes, SupportedExtensionsIsAPlainSubstringTest)
{
    const std::pair<const char*, bool> cases[] = {
        {".jpg", true}, {".JPG", true}, {".jpeg", true}, {".jpe", true}, {".gif", true}, {".bmp", true},
        {".png", true}, {".wmf", true}, {".jp", true}, {".pn", true}, {".g", true},  // parts of listed ones
        {".mng", false}, {".txt", false}, {".tiff", false}, {"", false}};
    for (const auto& [ext, accepted] : cases)
        EXPECT_EQ(IsSupportedExtension(ext), accepted) << ext;
}

TEST(FileTypes, TypeDescriptionByFirstMatchingRule)
{
    const std::pair<const char*, const char*> cases[] = {
        {".JPG", "JPEG Image File"}, {".jpe", "JPEG Image File"}, {".png", "Portable Network Graphics Image"},
        {".mng", "Portable Network Graphics Image"}, {".bmp", "Windows Bitmap Image Files"},
        {".wmf", "Windows GDI Meta File"}, {".gif", "Compuserve Animated Graphic, (.gif)"},
        {".jp", "JPEG Image File"}, {".TIFF", ".tiff"}, {"", ""}};
    for (const auto& [ext, text] : cases)
        EXPECT_EQ(FileTypeDescription(ext), text) << ext;
}

TEST(FileTypes, ExtensionOfTheNameOnly)
{
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/PHOTO.JPG"), ".JPG");
    EXPECT_EQ(ExtractFileExt("/a/x.tar.gz"), ".gz");
}

} // namespace
} // namespace kalmora
