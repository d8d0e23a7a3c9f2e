/*
 * Pins down how file extensions are cut from a path, accepted and described, and that sorting the
 * list keeps selections on their rows. Acceptance and description are separate rules: .mng has a
 * description yet is not accepted.
 */
#include "mainwindow/workspace/FileList.h"
#include "mainwindow/workspace/FileTypes.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

TEST(FileTypes, SupportedExtensionsIsAPlainSubstringTest)
{
    // Case is ignored, and a fragment such as .pn passes because it occurs inside .png.
    const std::pair<const char*, bool> cases[] = {
        {".jpg", true}, {".JPG", true}, {".jpeg", true}, {".jpe", true}, {".gif", true}, {".bmp", true},
        {".png", true}, {".wmf", true}, {".jp", true}, {".pn", true}, {".g", true},  // parts of listed ones
        {".mng", false}, {".txt", false}, {".tiff", false}, {"", false}};
    for (const auto& [ext, accepted] : cases)
        EXPECT_EQ(IsSupportedExtension(ext), accepted) << ext;
}

TEST(FileTypes, TypeDescriptionByFirstMatchingRule)
{
    // An extension that no rule matches comes back in lower case as its own description, as .TIFF
    // gives .tiff.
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
    // The dot belongs to the folder a.b, so c has no extension.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/PHOTO.JPG"), ".JPG");
    // Only the part from the last dot counts, and the case above shows that letters keep their
    // case.
    EXPECT_EQ(ExtractFileExt("/a/x.tar.gz"), ".gz");
}

TEST(FileList, SortKeepsHeldIndexesOnTheirRows)
{
    FileList list;
    list.setRows({{"b", "/", "t2", "", 0}, {"a", "/", "t1", "", 0}, {"C", "/", "t0", "", 0}});
    QItemSelectionModel selection(&list);
    selection.select(list.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // C is on row 2 before and after this sort, so only the sort by type below really moves the
    // selected row.
    list.sortByColumn(FileList::ColName);  // without regard to case: a, b, C
    EXPECT_EQ(list.row(0).fileName, "a");
    EXPECT_EQ(list.row(2).fileName, "C");
    EXPECT_TRUE(selection.isRowSelected(2, {}));
    list.sortByColumn(FileList::ColType);
    EXPECT_EQ(list.row(0).fileName, "C");
    EXPECT_TRUE(selection.isRowSelected(0, {}));
    EXPECT_FALSE(selection.isRowSelected(2, {}));
}

} // namespace
} // namespace kalmora
