/*
 * Asks a Yes/No question in a small fixed-size window and reports whether Yes was chosen. The
 * static ask builds the dialog on the stack, fills in the text through setValues and runs it
 * modally; AskQuestion is the same for UTF-8 byte strings. The constructor wires the buttons to
 * accept and reject, so the dialog's result code carries the answer.
 */
#include "platform/ui/TfrmAsk.h"

#include "platform/QtBridge.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kalmora {

TfrmAsk::TfrmAsk(QWidget* parent)
    : QDialog(parent),
      memQuestion_(new QTextEdit(this)),
      btnYes_(new QPushButton("Yes", this)),
      btnNo_(new QPushButton("No", this))
{
    setObjectName("TfrmAsk");
    setWindowTitle("Question");
    // Title bar with a close box only: no minimise, maximise or resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The heights depend on each other: 122 less the 88 of the text leaves 34 for the button row,
    // and its margins of 4 and 6 leave 24 for the buttons. A longer question scrolls instead of
    // growing the window.
    setFixedSize(457, 122);

    memQuestion_->setObjectName("memQuestion");
    memQuestion_->setReadOnly(true);
    memQuestion_->setFrameShape(QFrame::NoFrame);
    memQuestion_->setFixedHeight(88);
    memQuestion_->setFocusPolicy(Qt::NoFocus); // Enter and Escape always reach the buttons
    memQuestion_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memQuestion_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memQuestion_->setLineWrapMode(QTextEdit::WidgetWidth);
    memQuestion_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // long paths too
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    memQuestion_->setFont(font);
    // Black on white is set as a pair, so the text stays readable under a dark desktop palette.
    QPalette palette = memQuestion_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    memQuestion_->setPalette(palette);
    memQuestion_->setAutoFillBackground(true);

    btnYes_->setObjectName("btnYes");
    // Enter answers Yes as long as the focus has not been moved to the other button.
    btnYes_->setDefault(true);
    btnNo_->setObjectName("btnNo");
    connect(btnYes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 6);
    buttons->addWidget(btnYes_);
    buttons->addStretch(1);
    buttons->addWidget(btnNo_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memQuestion_);
    layout->addLayout(buttons, 1);

    setValues({});
    btnYes_->setFocus();
}

void TfrmAsk::setValues(const Values& values)
{
    memQuestion_->setPlainText(values.question);
    // The alignment belongs to the paragraphs, so it is applied after the text is in place and
    // over the whole document; a question with several paragraphs is centred throughout.
    QTextCursor cursor(memQuestion_->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

TfrmAsk::Values TfrmAsk::values() const { return {memQuestion_->toPlainText()}; }

bool TfrmAsk::ask(const QString& text, QWidget* parent)
{
    // The active window stands in for a missing parent; when there is none either, the dialog
    // opens without a parent.
    if (!parent)
        parent = QApplication::activeWindow();
    TfrmAsk dialog(parent);
    dialog.setValues({text});
    // Escape and the close box both reject, so only Yes gives Accepted.
    return dialog.exec() == QDialog::Accepted;
}

bool AskQuestion(const std::string& text, QWidget* parent)
{
    return TfrmAsk::ask(toQ(text), parent);
}

} // namespace kalmora
