/*
 * Drives the question dialog as a user would and checks its look, its answers and its two modal
 * entry points, TfrmAsk::ask and AskQuestion. Tests that build the dialog themselves show it
 * without blocking and then act on it. The modal calls block, so what answers them is queued on a
 * zero timer first and finds the dialog as the active modal widget.
 */
#include "platform/ui/TfrmAsk.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kalmora;

namespace {

// The dialog's own look is checked through its parts, found by name.
QPushButton* button(const TfrmAsk& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }
// Gives null if the dialog has no such child, so a caller checks the result before using it.
QTextEdit* memo(const TfrmAsk& dialog) { return dialog.findChild<QTextEdit*>("memQuestion"); }

} // namespace

TEST(TfrmAsk, LooksLikeTheQuestionDialog)
{
    TfrmAsk dialog;
    EXPECT_EQ(dialog.windowTitle(), "Question");
    EXPECT_EQ(dialog.values().question, "Question Here?");
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), QSize(457, 122));
    EXPECT_EQ(dialog.maximumSize(), QSize(457, 122));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The mask joins three flags, so a single one of them being set fails the check.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));

    EXPECT_TRUE(button(dialog, "btnYes")->isDefault());
    EXPECT_FALSE(button(dialog, "btnNo")->isDefault());
    EXPECT_EQ(button(dialog, "btnYes")->text(), "Yes");
    EXPECT_EQ(button(dialog, "btnNo")->text(), "No");

    // The local variable hides the helper of the same name already in its own initialiser, hence
    // the leading "::".
    QTextEdit* memo = ::memo(dialog);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->height(), 88);
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(Qt::white));
    dialog.setValues({"Delete 3 files?\nAre You Sure?"});
    EXPECT_EQ(dialog.values().question, "Delete 3 files?\nAre You Sure?");
    // Alignment belongs to a block, and the line break in the question makes two of them, so both
    // have to be centred after setValues.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The buttons' positions are compared after the dialog is exposed, when the layout has placed
    // them.
    EXPECT_LT(button(dialog, "btnYes")->x(), button(dialog, "btnNo")->x());
    EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
    // Twenty lines cannot fit the 88 pixel high memo. The scroll bar may appear only after further
    // events, so the check is retried for a while.
    dialog.setValues({QString("A long question?\n").repeated(20)});
    QTRY_VERIFY(memo->verticalScrollBar()->isVisible());
}

TEST(TfrmAsk, OnlyYesAnswersYes)
{
    const std::pair<const char*, std::function<void(TfrmAsk&)>> ways[] = {
        {"Yes", [](TfrmAsk& d) { QTest::mouseClick(button(d, "btnYes"), Qt::LeftButton); }},
        {"Enter", [](TfrmAsk& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"No", [](TfrmAsk& d) { QTest::mouseClick(button(d, "btnNo"), Qt::LeftButton); }},
        {"Escape", [](TfrmAsk& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TfrmAsk& d) { d.close(); }},
    };
    for (const auto& [name, act] : ways) {
        // A fresh dialog for each way, so that no result is carried over from the way before.
        TfrmAsk dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        act(dialog);
        const bool yes = std::string(name) == "Yes" || std::string(name) == "Enter";
        // A QDialog's result starts out as Rejected, so for the No ways it is this check that
        // shows the action closed the dialog.
        EXPECT_FALSE(dialog.isVisible()) << name;
        EXPECT_EQ(dialog.result(), yes ? QDialog::Accepted : QDialog::Rejected) << name;
    }
}

TEST(TfrmAsk, AskRunsModallyOverItsParentAndClosingAnswersNo)
{
    QWidget main;
    main.resize(800, 600);
    main.show();
    // Must be queued before ask(), which does not return until the dialog is closed.
    QTimer::singleShot(0, [&main] {
        auto* dialog = qobject_cast<TfrmAsk*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &main);
        EXPECT_EQ(dialog->values().question, "Are You Sure?");
        dialog->close();
    });
    EXPECT_FALSE(TfrmAsk::ask("Are You Sure?", &main));
}

TEST(AskQuestion, RunsTheModalQuestionDialog)
{
    for (const bool yes : {true, false}) {
        QTimer::singleShot(0, [yes] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Question");
            // The click ends the modal loop, and AskQuestion returns the answer of the button that
            // was pressed.
            dialog->findChild<QPushButton*>(yes ? "btnYes" : "btnNo")->click();
        });
        EXPECT_EQ(AskQuestion("Are You Sure?"), yes);
    }
}
