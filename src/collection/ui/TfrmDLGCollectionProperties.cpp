/*
 * Edits the properties of a collection on a single General tab: title, author, subject, two dates
 * and notes. The caller passes them in with setValues, runs the dialog and collects them with
 * values(). The dates travel as plain text and are neither parsed nor checked here, so whatever
 * stands in the fields is what the caller receives. Neither OK nor Cancel writes anything.
 */
#include "collection/ui/TfrmDLGCollectionProperties.h"

#include "collection/ui/DialogParts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGCollectionProperties::TfrmDLGCollectionProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGCollectionProperties"));
    setWindowTitle(QStringLiteral("Collection Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto* tabs = new QTabWidget(this);
    auto* general = new QWidget(tabs);
    general->setObjectName(QStringLiteral("tsGeneral"));
    tabs->addTab(general, QStringLiteral("General"));

    // The fields are children of the tab page, not of the dialog, so they show and hide with the
    // page, and Qt deletes them along with it.
    txtProp_Title = namedEdit("txtProp_Title", general);
    txtProp_Author = namedEdit("txtProp_Author", general);
    txtProp_Subject = namedEdit("txtProp_Subject", general);
    deProp_CreatedDate = namedEdit("deProp_CreatedDate", general);
    // The creation date can be read but not typed over, while the modified date below stays
    // editable.
    deProp_CreatedDate->setReadOnly(true);
    deProp_ModifiedDate = namedEdit("deProp_ModifiedDate", general);
    memProp_Notes = new QPlainTextEdit(general);
    memProp_Notes->setObjectName(QStringLiteral("memProp_Notes"));
    // Tab belongs to the text here too: it inserts a tab character and does not leave the notes.
    memProp_Notes->setTabChangesFocus(false);
    memProp_Notes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memProp_Notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memProp_Notes->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Given the page as its parent, the layout becomes the page's own; the dialog gets a separate
    // one for the tabs and the buttons.
    auto* form = new QFormLayout(general);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(boldLabel(QStringLiteral("Title : "), general), txtProp_Title);
    form->addRow(boldLabel(QStringLiteral("Author : "), general), txtProp_Author);
    form->addRow(boldLabel(QStringLiteral("Subject : "), general), txtProp_Subject);
    form->addRow(boldLabel(QStringLiteral("Created : "), general), deProp_CreatedDate);
    form->addRow(boldLabel(QStringLiteral("Modified : "), general), deProp_ModifiedDate);
    form->addRow(boldLabel(QStringLiteral("Notes : "), general), memProp_Notes);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    setFixedSize(500, 420);
}

// Overwrites every field, so a member left empty clears its control.
void TfrmDLGCollectionProperties::setValues(const Values& values)
{
    txtProp_Title->setText(values.title);
    txtProp_Author->setText(values.author);
    txtProp_Subject->setText(values.subject);
    deProp_CreatedDate->setText(values.createdDate);
    deProp_ModifiedDate->setText(values.modifiedDate);
    memProp_Notes->setPlainText(values.notes);
}

// The values are matched by position, so this order has to follow the members of Values. They are
// all text, and two of them swapped would still compile, for example putting the author in the
// title.
TfrmDLGCollectionProperties::Values TfrmDLGCollectionProperties::values() const
{
    return {txtProp_Title->text(),      txtProp_Author->text(),      txtProp_Subject->text(),
            deProp_CreatedDate->text(), deProp_ModifiedDate->text(), memProp_Notes->toPlainText()};
}

} // namespace kalmora
