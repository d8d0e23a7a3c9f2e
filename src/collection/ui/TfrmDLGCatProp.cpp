/*
 * Shows a category's title, subject and URL for reading and its notes for editing. Data passes
 * through Values in both directions: setValues fills the controls before the dialog runs, and
 * values() reads them back. Nothing is stored here, so it is up to the caller to keep the result
 * after OK and drop it after Cancel.
 */
#include "collection/ui/TfrmDLGCatProp.h"

#include "collection/ui/DialogParts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGCatProp::TfrmDLGCatProp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGCatProp"));
    setWindowTitle(QStringLiteral("Category Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    // Read-only stops the user's typing but not setText, so setValues can still fill these fields.
    txtTitle = readOnlyEdit("txtTitle", "Enter a title for the category here...", this);
    txtSubject = readOnlyEdit("txtSubject", "The subject of the category is entered here...", this);
    txtURL = readOnlyEdit("txtURL",
                          "If there is a URL associated with the category you can enter it here...", this);
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    // Tab types a tab character into the notes rather than moving on to the next control.
    memNotes->setTabChangesFocus(false);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Long lines scroll sideways, so the line breaks on view are the ones really in the text.
    memNotes->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(boldLabel(QStringLiteral("Title : "), this), txtTitle);
    form->addRow(boldLabel(QStringLiteral("Subject : "), this), txtSubject);
    form->addRow(boldLabel(QStringLiteral("Associated URL : "), this), txtURL);
    form->addRow(boldLabel(QStringLiteral("Notes : "), this), memNotes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setFixedSize(480, 340);
}

void TfrmDLGCatProp::setValues(const Values& values)
{
    txtTitle->setText(values.title);
    txtSubject->setText(values.subject);
    txtURL->setText(values.url);
    memNotes->setPlainText(values.notes);
}

// Reads all the controls, the read-only ones included, so the caller gets a complete Values back
// and not just the notes.
TfrmDLGCatProp::Values TfrmDLGCatProp::values() const
{
    return {txtTitle->text(), txtSubject->text(), txtURL->text(), memNotes->toPlainText()};
}

} // namespace kalmora
