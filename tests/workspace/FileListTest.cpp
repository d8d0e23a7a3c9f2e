/*
 * Checks that sorting the list carries a selection along with its row's content instead of leaving
 * it at a row number.
 */
#include "workspace/FileList.h"

#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

TEST(FileList, SortKeepsHeldIndexesOnTheirRows)
{
    FileList list;
    list.setRows({{"b", "/", "t2", "", 0}, {"a", "/", "t1", "", 0}, {"C", "/", "t0", "", 0}});
    QItemSelectionModel selection(&list);
    selection.select(list.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.sortByColumn(FileList::ColName);  // without regard to case: a, b, C
    EXPECT_EQ(list.row(0).fileName, "a");
    EXPECT_EQ(list.row(2).fileName, "C");
    EXPECT_TRUE(selection.isRowSelected(2, {}));
    // By type the order is t0, t1, t2, so C moves from row 2 to row 0 and its selection must
    // follow.
    list.sortByColumn(FileList::ColType);
    EXPECT_EQ(list.row(0).fileName, "C");
    EXPECT_TRUE(selection.isRowSelected(0, {}));
    EXPECT_FALSE(selection.isRowSelected(2, {}));
}

} // namespace
} // namespace kalmora
