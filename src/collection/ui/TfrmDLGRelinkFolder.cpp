/*
 * Builds a small form asking for two folders, the one the entries name now and the one that holds
 * the pictures here, with a browse button for the new one only. The caller fills it with setValues
 * before showing it and reads values after it closes. Nothing is checked or relinked here: the two
 * line edits are the only state, and the caller acts on the texts.
 */
#include "collection/ui/TfrmDLGRelinkFolder.h"

#include "collection/ui/DialogParts.h"
#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGRelinkFolder::TfrmDLGRelinkFolder(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("frmDLGRelinkFolder"));
    setWindowTitle(QStringLiteral("Relink Folder"));
    edOldFolder = namedEdit("edOldFolder", this);
    edOldFolder->setToolTip(QStringLiteral("The folder the entries name now, as stored (a Windows path such as C:\\Photos too)"));
    edNewFolder = namedEdit("edNewFolder", this);
    edNewFolder->setToolTip(QStringLiteral("The folder that holds those pictures on this computer"));
    // Only the new folder can be browsed for; the old one may be a path from another system, so it
    // is typed or preset.
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString dir = dialogs_.getExistingDirectory(QStringLiteral("New Folder"), edNewFolder->text());
        // An empty result means no folder was picked, and the text already typed stays.
        if (!dir.isEmpty())
            edNewFolder->setText(dir);
    });

    auto* note = new QLabel(QStringLiteral("Entries under the old folder are pointed under the new one where the "
                                           "picture there has the stored size and CRC; the others are left as "
                                           "they are."),
                            this);
    note->setWordWrap(true);
    auto* grid = new QGridLayout;
    grid->addWidget(boldLabel(QStringLiteral("Old Folder : "), this), 0, 0);
    grid->addWidget(edOldFolder, 0, 1, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("New Folder : "), this), 1, 0);
    grid->addWidget(edNewFolder, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Only the width is chosen; the height comes from the finished layout, so this has to follow
    // the adding of the widgets.
    resize(560, sizeHint().height());
}

void TfrmDLGRelinkFolder::setValues(const Values& values)
{
    edOldFolder->setText(values.oldFolder);
    edNewFolder->setText(values.newFolder);
}

TfrmDLGRelinkFolder::Values TfrmDLGRelinkFolder::values() const
{
    // Only the outer blanks go, so " /a b " comes back as "/a b".
    return {edOldFolder->text().trimmed(), edNewFolder->text().trimmed()};
}

} // namespace kalmora
