#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGScanner.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kalmora::test {
namespace {

struct GoCase {
    const char* name;
    bool collectionGiven, collectionExists, searchGiven, outputGiven;
    QStringList log;
};

const QString kStart = QStringLiteral("Starting Scan @ 10:16:40 on 14/12/2023");
const QString kRule = QString(59, QLatin1Char('='));

TEST(ScannerDialog, GoWritesTheFirstFailingCheckOrTheStartLines)
{
    TempFolder tmp;
    const std::string existing = tmp.write("c.Kalmora", "");
    const GoCase cases[] = {
        {"all empty", false, false, false, false, {"Unable to continue...No collection file given!"}},
        {"missing file", true, false, true, true, {"Unable to continue...Collection file doesn't exist!"}},
        {"no search dir", true, true, false, true, {"Unable to continue...No search directory given!"}},
        {"no output dir", true, true, true, false, {"Unable to continue...Please supply an output directory!"}},
        // Folders that do not exist pass: only the collection file is looked for.
        {"everything given", true, true, true, true, {kStart, kRule}},
    };
    for (const GoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        const CollectionEnvironment env = fixedEnvironment();
        TfrmDLGScanner dlg(dialogs, env.dateText, env.timeText);
        if (c.collectionGiven)
            dlg.feCollectionFile->setText(QString::fromStdString(c.collectionExists ? existing : tmp.path("no.Kalmora")));
        if (c.searchGiven)
            dlg.deSearchDir->setText("/no/such/search");
        if (c.outputGiven)
            dlg.deOutputDir->setText("/no/such/output");
        dlg.btnOK->click();
        EXPECT_EQ(dlg.logLines(), c.log);
        EXPECT_EQ(dlg.lbLog->currentRow(), dlg.lbLog->count() - 1);
    }
}

TEST(ScannerDialog, LooksAsDescribedAndKeepsItsLog)
{
    TempFolder tmp;
    ScriptedDialogs dialogs;
    const CollectionEnvironment env = fixedEnvironment();
    TfrmDLGScanner dlg(dialogs, env.dateText, env.timeText);
    EXPECT_EQ(dlg.windowTitle(), "Collection Scan for Files");
    EXPECT_EQ(dlg.btnOK->text(), "&Go");
    EXPECT_EQ(dlg.size(), QSize(663, 581));
    ASSERT_EQ(dlg.chklbOptions->count(), 4);
    QStringList options;
    for (int i = 0; i < 4; ++i) {
        options << dlg.chklbOptions->item(i)->text();
        EXPECT_EQ(dlg.chklbOptions->item(i)->checkState(), Qt::Checked);
    }
    EXPECT_EQ(options, (QStringList{"Use filename in check", "Move files when found",
                                    "Append Category name to output path", "Recurse search directory"}));
    EXPECT_EQ(dlg.feCollectionFile->toolTip(), "Select the filename of the collection to use for searching");

    dlg.feCollectionFile->setText(QString::fromStdString(tmp.write("c.Kalmora", "")));
    dlg.deSearchDir->setText("/s");
    dlg.deOutputDir->setText("/o");
    dlg.btnOK->click();
    dlg.btnOK->click();
    EXPECT_EQ(dlg.logLines(), (QStringList{kStart, kRule, kStart, kRule}));
    EXPECT_EQ(dlg.pbar_cat->value(), 0);
    EXPECT_EQ(dlg.pbar_file->value(), 0);
}

TEST(ScannerDialog, OkOnTheOpenCollectionReadsItAgain)
{
    TempFolder tmp;
    const std::string file = tmp.write("c.Kalmora", crlf({"[Categories]", "Count=1", "1=Beach", ""}));
    FakeMainContext main;
    CollectionCommands cmds(main);
    cmds.setEnvironment(fixedEnvironment());
    cmds.OpenCollection(file);
    ASSERT_TRUE(cmds.isOpen());

    struct Case {
        const char* name;
        int result;
        std::string boxText;
        bool reread;
    };
    const Case cases[] = {
        {"cancel", QDialog::Rejected, file, false},
        {"another file", QDialog::Accepted, tmp.path("other.Kalmora"), false},
        {"the open collection", QDialog::Accepted, file, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmds.addCategoryName("Unsaved");
        main.script().answerDialog([&](QDialog& d) {
            auto& dlg = dynamic_cast<TfrmDLGScanner&>(d);
            EXPECT_EQ(dlg.feCollectionFile->text().toStdString(), file);
            dlg.feCollectionFile->setText(QString::fromStdString(c.boxText));
            return c.result;
        });
        cmds.actCollectionScanExecute();
        EXPECT_EQ(cmds.categories().size(), c.reread ? 1u : 2u);
    }
    EXPECT_TRUE(main.script().allAnswered());
}

} // namespace
} // namespace kalmora::test
