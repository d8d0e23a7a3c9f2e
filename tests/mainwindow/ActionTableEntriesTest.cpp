// The action table's rows: every id has one action with its caption and keys, and the
// pages, menus and ribbon show the table's own actions rather than copies.

#include "mainwindow/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolButton>

namespace kalmora {
namespace {

using namespace test;

// Compares the window's action table, row by row, with the QAction the window hands out for each
// row's id, then looks at pages, toolbars and menus built from those actions. Identity is checked
// by pointer: a widget passes only if it holds the object that action() returns, since a copy with
// the same text could drift in enabled or checked state. Object names link the parts, so
// actionName and actionIdByName must be exact inverses. Both tests begin with start() and read
// everything from that window.
TEST_F(MainWindowTest, EveryIdHasOneActionWithItsCaptionAndKey)
{
    TfrmMain& w = start();
    QSet<int> rows;
    for (const ActionDef& def : w.actionTable()) {
        const char* name = actionName(def.id);
        EXPECT_FALSE(rows.contains(int(def.id))) << "twice: " << name;
        rows.insert(int(def.id));
        QAction* a = w.action(def.id);
        EXPECT_EQ(a->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(a->text(), QString::fromUtf8(def.caption)) << name;
        // An action is enabled exactly when its row has a handler.
        EXPECT_EQ(a->isEnabled(), bool(def.handler)) << name;
        // These two ids skip the shortcut comparison only; their name, caption and enabled state
        // are still checked.
        if (def.id != ActionId::actCollectionAddCat && def.id != ActionId::actEditSelectAll) {
            EXPECT_EQ(a->shortcuts(), QKeySequence::listFromString(QString::fromLatin1(def.shortcut))) << name;
        }
        EXPECT_EQ(actionIdByName(name), def.id);
    }
    // With repeats rejected above, this proves exactly one row for each id from 0 to kActionCount
    // - 1.
    for (int i = 0; i < kActionCount; ++i)
        EXPECT_TRUE(rows.contains(i)) << "no row for " << actionName(ActionId(i));
    EXPECT_THROW(actionIdByName("actNoSuchThing"), std::invalid_argument);

    // The pages show the table's actions, not copies of their own.
    for (const char* name : {"actGalleryCopyTo", "actGalleryMoveTo", "actGalleryDeleteCurrent", "actThumbsCopyTo",
                             "actThumbsMoveTo", "actThumbsDelete", "actThumbsSelectDuplicates"}) {
        const QList<QAction*> found = w.findChildren<QAction*>(name);
        // Two hits would mean a page made its own copy; none would make front() below invalid,
        // hence the assertion.
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_EQ(found.front(), w.action(actionIdByName(name)));
    }
    // Move to Trash stands beside each page's Delete.
    for (const auto& [bar, del] : {std::pair{"tbGallery", ActionId::actGalleryDeleteCurrent},
                                  {"tbThumbs", ActionId::actThumbsDelete}}) {
        const QList<QAction*> tools = w.findChild<QWidget*>(bar)->actions();
        const qsizetype at = tools.indexOf(w.action(del));
        // indexOf gives -1 for a missing action and 0 for the first, and neither has a left
        // neighbour to read.
        ASSERT_GT(at, 0) << bar;
        EXPECT_EQ(tools.at(at - 1), w.action(ActionId::actFileTrash)) << bar;
    }
    // A disabled action runs nothing.
    w.action(ActionId::actTagManager)->trigger();
    EXPECT_EQ(w.mainPage(), 0);
}

// The menus and the view-style buttons show the table's own actions, in their order.
TEST_F(MainWindowTest, TheMenusAndViewButtonsShowTheTablesEntries)
{
    TfrmMain& w = start();
    // Flattens a menu to "text/data" strings with "-" for separators, so captions, tags and order
    // are compared at once: Quarter Size with data 2 becomes "Quarter Size/2".
    const auto entries = [&](const char* menu) {
        QStringList texts;
        for (QAction* a : w.findChild<QMenu*>(menu)->actions()) {
            if (!a->isSeparator()) {
                EXPECT_EQ(a, w.action(actionIdByName(a->objectName().toStdString()))) << a->objectName().toStdString();
            }
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + "/" + a->data().toString());
        }
        return texts;
    };
    EXPECT_EQ(entries("popGalleryZoom"), (QStringList{"Quarter Size/2", "Half Size/1", "-", "Real Size/0", "-",
                                                      "Double Size/3", "Triple Size/4"}));
    EXPECT_EQ(w.action(ActionId::mnuGalleryZoomReal)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}));
    EXPECT_EQ(entries("popThumbSize"), (QStringList{"32px/32", "48px/48", "64px/64", "96px/96", "128px/128", "-",
                                                    "150px/150", "-", "256px/256", "384px/384", "-", "512px/512"}));
    EXPECT_EQ(entries("popWallpaper"), (QStringList{"Fit/0", "Fill/1", "Centered/2", "Tiled/3", "Stretch/4"}));
    const char* views[] = {"btnViewStyle_ListView", "btnViewStyle_Gallery", "btnViewStyle_Thumbs", "btnViewStyle_Other"};
    for (int tag = 0; tag < 4; ++tag) {
        QToolButton* b = w.viewStyleButton(tag);
        EXPECT_EQ(b->objectName(), views[tag]);
        EXPECT_EQ(b->toolTip(), w.action(actionIdByName(views[tag]))->text());
        // isHidden reads the widget's own flag, so it works even if the window is not on screen.
        EXPECT_EQ(b->isHidden(), tag == 3);
    }
    EXPECT_EQ(w.viewStyleButton(2)->menu(), w.findChild<QMenu*>("popThumbSize"));
}

} // namespace
} // namespace kalmora
