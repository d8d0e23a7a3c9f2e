/*
 * A small form that asks for one name, with a caption the caller can change. The caller fills it
 * with setValues, runs it and reads values() after OK; the dialog neither trims nor checks what
 * was typed, so an empty name is accepted too.
 */
#include "collection/ui/TfrmDLGCat.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGCat::TfrmDLGCat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGCat"));
    setWindowTitle(QStringLiteral("Category Editor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    lblCat = new QLabel(QStringLiteral("Category Name : "), this);
    lblCat->setObjectName(QStringLiteral("lblCat"));
    QFont bold = lblCat->font();
    bold.setBold(true);
    lblCat->setFont(bold);
    txtCat = new QLineEdit(this);
    txtCat->setObjectName(QStringLiteral("txtCat"));
    txtCat->setToolTip(QStringLiteral("Enter a name for your category here..."));
    txtCat->setMinimumWidth(280);
    lblCat->setBuddy(txtCat);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(lblCat);
    row->addWidget(txtCat, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Ties the dialog's size to its contents, so a longer caption given to setValues widens the
    // window instead of being cut off.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Replaces both texts. A Values with just the name set brings the default caption back, since that
// is the member's initial value.
void TfrmDLGCat::setValues(const Values& values)
{
    lblCat->setText(values.label);
    txtCat->setText(values.name);
}

TfrmDLGCat::Values TfrmDLGCat::values() const { return {lblCat->text(), txtCat->text()}; }

} // namespace kalmora
