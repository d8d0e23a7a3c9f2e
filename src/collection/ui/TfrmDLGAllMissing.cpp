/*
 * Tells the user that none of a collection's entries leads to a picture and returns the chosen way
 * on as the result of exec(). The dialog starts nothing itself: the caller compares the result
 * with Verify and Scan and runs the command, and closing the dialog gives Rejected.
 */
#include "collection/ui/TfrmDLGAllMissing.h"

#include "foundation/TextUtils.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kalmora {

TfrmDLGAllMissing::TfrmDLGAllMissing(const QString& collection, size_t entries, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGAllMissing"));
    setWindowTitle(QStringLiteral("Pictures not found"));
    const QString count = QString::fromStdString(CountOf(entries, "entry", "entries"));
    auto* text = new QLabel(
        QStringLiteral("None of the %1 of %2 leads to a picture on this computer. The collection may have been "
                       "made on another computer or on a disk that is now mounted elsewhere.\n\n"
                       "Verify tells what is missing; Scan looks for the pictures by their content; "
                       "Relink Folder on the Collection tab moves the entries' folder.")
            .arg(count, collection),
        this);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("lblText"));
    btnVerify = new QPushButton(QStringLiteral("&Verify"), this);
    btnVerify->setObjectName(QStringLiteral("btnVerify"));
    btnScan = new QPushButton(QStringLiteral("&Scan..."), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Buttons with the action role do not make the box emit accepted or rejected, so each one ends
    // the dialog through its own done() call. The values 2 and 3 stay clear of QDialog's Rejected
    // (0) and Accepted (1).
    buttons->addButton(btnVerify, QDialogButtonBox::ActionRole);
    buttons->addButton(btnScan, QDialogButtonBox::ActionRole);
    connect(btnVerify, &QPushButton::clicked, this, [this] { done(Verify); });
    connect(btnScan, &QPushButton::clicked, this, [this] { done(Scan); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(480, sizeHint().height());
}

} // namespace kalmora
