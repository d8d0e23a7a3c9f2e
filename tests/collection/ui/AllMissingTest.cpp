#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "support/FileBytes.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGAllMissing.h"
#include "collection/ui/TfrmDLGScanner.h"
#include "collection/ui/TfrmDLGVerifyReport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <filesystem>

namespace kalmora::test {
namespace {

// Opens the collection and waits for the check of its entries.
bool openAndCheck(CollectionCommands& cmds, const std::string& file)
{
    QSignalSpy checked(&cmds, &CollectionCommands::entriesChecked);
    cmds.OpenCollection(file);
    return checked.count() > 0 || checked.wait(10000);
}

// A collection made elsewhere: a full path of another disk, a Windows path, a relative
// entry leading nowhere. Opened, it says so once, with Verify and Scan as the ways on.
TEST(AllMissing, OpeningSaysSoOnceAndOffersVerifyAndScan)
{
    const struct {
        const char* what;
        int answer;
        bool verifyReport, scanDialog;
    } cases[] = {
        {"Close", QDialog::Rejected, false, false},
        {"Verify", TfrmDLGAllMissing::Verify, true, false},
        {"Scan", TfrmDLGAllMissing::Scan, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const std::string file = tmp.path("c.Kalmora");
        test::writeBytes(file, "[Categories]\r\nCount=1\r\n1=Trip\r\n\r\n[Cat_Trip]\r\nCount=3\r\n"
                               "1=/media/elsewhere/a.jpg\r\n2=C:\\Photos\\b.jpg\r\n3=..\\pics\\c.jpg\r\n\r\n");
        FakeMainContext main;
        CollectionCommands cmds(main);
        cmds.setEnvironment(fixedEnvironment());
        main.script().answerDialog([&](QDialog& d) -> int {
            auto& dlg = dynamic_cast<TfrmDLGAllMissing&>(d);
            EXPECT_TRUE(dlg.findChild<QLabel*>("lblText")->text().startsWith(
                QString::fromStdString("None of the 3 entries of " + file + " leads to a picture")));
            return c.answer;
        });
        QSignalSpy verified(&cmds, &CollectionCommands::verifyFinished);
        if (c.verifyReport)
            main.script().answerDialog([](QDialog& d) -> int {
                EXPECT_EQ(dynamic_cast<TfrmDLGVerifyReport&>(d).problemLines().size(), 3);
                return QDialog::Rejected;
            });
        if (c.scanDialog)
            main.script().answerDialog([&](QDialog& d) -> int {
                EXPECT_EQ(dynamic_cast<TfrmDLGScanner&>(d).values().collectionFile.toStdString(), file);
                return QDialog::Rejected;
            });
        ASSERT_TRUE(openAndCheck(cmds, file));
        if (c.verifyReport) {
            EXPECT_TRUE(verified.count() > 0 || verified.wait(10000));
        }
        EXPECT_TRUE(main.script().allAnswered());
        // Once: opening it again says nothing (an unexpected dialog would fail the test).
        ASSERT_TRUE(openAndCheck(cmds, file));
        EXPECT_TRUE(main.script().allAnswered());
    }
}

TEST(AllMissing, OneEntryThatLeadsToItsPictureIsEnough)
{
    TempFolder tmp;
    const std::string file = tmp.path("c.Kalmora");
    {
        CollectionFile c(file, fixedEnvironment());
        c.writeCategories({"Empty", "Trip"});
        c.addToCategory("Trip", tmp.path("gone.jpg"), false);
        c.addToCategory("Trip", tmp.write("pics\\here.jpg", "here"), false);  // a backslash in a Linux name
    }
    FakeMainContext main;
    CollectionCommands cmds(main);
    cmds.setEnvironment(fixedEnvironment());
    ASSERT_TRUE(openAndCheck(cmds, file));
    // An empty collection is no collection from elsewhere either.
    const std::string empty = tmp.path("empty.Kalmora");
    test::writeBytes(empty, "[Categories]\r\nCount=1\r\n1=Trip\r\n\r\n");
    ASSERT_TRUE(openAndCheck(cmds, empty));
    EXPECT_TRUE(main.script().allAnswered());
}

} // namespace
} // namespace kalmora::test
