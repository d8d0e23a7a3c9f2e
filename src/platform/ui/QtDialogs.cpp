/*
 * Shows the program's modal questions, messages and file choosers as real Qt windows over parent_,
 * which may be null. Yes/No questions go to TfrmAsk and messages to a QMessageBox, while open and
 * folder choices pass straight to QFileDialog's static helpers. Each call blocks in a nested event
 * loop until the user answers, and a cancelled chooser comes back as an empty result.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/TextWrap.h"
#include "platform/ui/TfrmAsk.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace kalmora {

bool QtDialogs::askQuestion(const QString& text)
{
    return TfrmAsk::ask(text, parent_);
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), QString(), QMessageBox::Ok, parent_);
    // Messages carry file names, which may look like markup, and may be long paths.
    box.setTextFormat(Qt::PlainText);
    // Measured with the box's own font, against a limit taken from the screen that parent_ is on.
    box.setText(BreakLongRuns(text, box.fontMetrics(), MessageTextWidth(parent_)));
    box.exec();
}

QString QtDialogs::getOpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, caption, dir, filter);
}

QStringList QtDialogs::getOpenFileNames(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent_, caption, dir, filter);
}

QString QtDialogs::getSaveFileName(const QString& caption, const QString& dir, const QString& filter,
                                   const QString& defaultSuffix)
{
    // The static helper cannot add a default suffix, so the dialog is built here.
    QFileDialog dialog(parent_, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A leading dot is dropped, so ".txt" and "txt" both turn a typed "notes" into "notes.txt".
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix.startsWith('.') ? defaultSuffix.mid(1) : defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString QtDialogs::getExistingDirectory(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent_, caption, dir);
}

// The dialog keeps the parent it was built with; parent_ plays no part here.
int QtDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace kalmora
