/*
 * Shows both names and offers one button per answer; a click closes the dialog with that answer as
 * its result code, which the caller reads from exec.
 */
#include "tools/ui/TfrmDLGFileExists.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGFileExists::TfrmDLGFileExists(const QString& source, const QString& target, bool several, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("TfrmDLGFileExists");
    setWindowTitle("File Exists");
    auto* layout = new QVBoxLayout(this);
    lblQuestion_ = new QLabel(this);
    lblQuestion_->setObjectName("lblQuestion");
    lblQuestion_->setTextFormat(Qt::PlainText);
    lblQuestion_->setWordWrap(true);
    // The target fills the first place and the source the second. Both go into one arg call, which
    // replaces them in a single pass; with chained calls a file name containing %2 would itself be
    // taken for a placeholder.
    lblQuestion_->setText(QString("A different file named\n%1\nis already there. Replace it with\n%2?").arg(target, source));
    layout->addWidget(lblQuestion_);

    auto* buttons = new QDialogButtonBox(this);
    const struct {
        const char* name;
        const char* caption;
        Answer answer;
    } choices[] = {{"btnReplace", "Replace", Replace},
                   {"btnSkip", "Skip", Skip},
                   {"btnReplaceAll", "Replace all", ReplaceAll},
                   {"btnSkipAll", "Skip all", SkipAll}};
    for (const auto& choice : choices) {
        if (!several && (choice.answer == ReplaceAll || choice.answer == SkipAll))
            continue;
        QPushButton* button = buttons->addButton(choice.caption, QDialogButtonBox::ActionRole);
        button->setObjectName(choice.name);
        // The action role neither accepts nor rejects by itself, so done has to close the dialog
        // with the code.
        connect(button, &QPushButton::clicked, this, [this, answer = choice.answer] { done(answer); });
    }
    // Skipping is the safe default: Enter keeps the file that is there.
    buttons->findChild<QPushButton*>("btnSkip")->setDefault(true);
    layout->addWidget(buttons);
}

} // namespace kalmora
