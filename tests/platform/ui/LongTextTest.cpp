/*
 * Checks that a 400 character path without a blank is fitted into the space there is. The first
 * test calls BreakLongRuns directly and measures its output with font metrics; the other two send
 * the path through the real message box and the real question dialog and measure the widgets. The
 * message box blocks until it is closed, so its checks are queued on a timer before it opens. The
 * screen's width is the limit for both dialogs.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/TextWrap.h"
#include "platform/ui/TfrmAsk.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalmora;

namespace {

// 400 characters of folders without a blank, as a deep picture folder gives.
QString longPath()
{
    // A piece such as "/Folder000" has 10 characters, so the loop stops after 39 of them at 390.
    // The file name adds 12, and left() cuts the 402 to exactly 400, which leaves the end as
    // "/picture.j".
    QString path;
    for (int i = 0; path.size() < 390; ++i)
        path += QStringLiteral("/Folder%1").arg(i, 3, 10, QLatin1Char('0'));
    return (path + QStringLiteral("/picture.jpg")).left(400);
}

int availableWidth() { return QGuiApplication::primaryScreen()->availableGeometry().width(); }

} // namespace

TEST(LongTexts, BreakLongRunsOnlyBreaksWhatIsTooWide)
{
    const QFontMetrics metrics(QApplication::font());
    const int width = 200;
    const QString path = longPath();
    ASSERT_EQ(path.size(), 400);
    const struct {
        QString text;
        bool broken;
    } cases[] = {
        {QStringLiteral("Short words stay as they are, however many of them there are in a line."), false},
        {QStringLiteral("Cannot open \"") + path + QStringLiteral("\": no such file"), true},
        {QString(300, QLatin1Char('x')), true},  // no separator: broken where it must be
        {QString(), false},
    };
    for (const auto& c : cases) {
        const QString out = BreakLongRuns(c.text, metrics, width);
        QString joined = out;
        if (c.broken) {
            EXPECT_NE(out, c.text);
            // The inputs hold no line break of their own, so taking the breaks out must give the
            // input back.
            joined.remove(QLatin1Char('\n'));
        }
        EXPECT_EQ(joined, c.text) << "nothing but line breaks is added";
        if (!c.broken)
            continue;
        // Words are measured rather than whole lines, because a widget can wrap at a blank by
        // itself; only a run without blanks has to fit the width.
        for (const QString& line : out.split(QLatin1Char('\n')))
            for (const QString& word : line.split(QLatin1Char(' ')))
                EXPECT_LE(metrics.horizontalAdvance(word), width) << word.toStdString();
    }
    // Inside a path the breaks come after a separator.
    for (const QString& line : BreakLongRuns(path, metrics, width).split(QLatin1Char('\n')).mid(0, 3))
        EXPECT_TRUE(line.endsWith(QLatin1Char('/'))) << line.toStdString();
}

TEST(LongTexts, AMessageWithALongPathStaysWithinTheScreen)
{
    const QString text = QStringLiteral("Cannot open \"") + longPath() + QStringLiteral("\"");
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    QtDialogs dialogs(&parent);
    bool seen = false;
    // Queued before showMessage, whose modal loop then runs it. A failed ASSERT leaves just this
    // lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_LE(box->frameGeometry().width(), availableWidth());
        // Qt itself gives the text label inside a QMessageBox this object name.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().remove(QLatin1Char('\n')), text);
        // As rich text, a "<" or "&" in a file name would be taken for markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The label wraps between words; every word fits it, so nothing is cut off at
        // its right edge.
        for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+"))))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->contentsRect().width()) << word.toStdString();
        // Ends the modal loop, so that showMessage returns.
        box->accept();
    });
    dialogs.showMessage(text);
    // Without this the test would pass if the box closed, or did not open, before the timer's
    // checks ran.
    EXPECT_TRUE(seen);
}

TEST(LongTexts, TheQuestionDialogWrapsALongPath)
{
    TfrmAsk dialog;
    dialog.setValues({QStringLiteral("Delete ") + longPath() + QStringLiteral("?")});
    dialog.show();
    // The widths and line counts below are valid once the window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* memo = dialog.findChild<QTextEdit*>("memQuestion");
    ASSERT_NE(memo, nullptr);
    EXPECT_LE(dialog.frameGeometry().width(), availableWidth());
    EXPECT_EQ(dialog.width(), 457);
    // Wrapped: the text is no wider than the memo shows, so nothing runs past its edge.
    EXPECT_LE(memo->document()->idealWidth(), memo->viewport()->width());
    // A block is one paragraph and its layout counts the visual lines, so more than one shows that
    // wrapping took place.
    EXPECT_GT(memo->document()->firstBlock().layout()->lineCount(), 1);
}
