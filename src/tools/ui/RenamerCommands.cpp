/*
 * Runs the batch rename dialog on the selected rows, and undoes the last rename. The dialog works
 * on full paths and reports file changes through a handler; once accepted, its mask is saved and
 * its files become the working list. Undo relies on the report from UndoLastRename, not on state
 * kept here, and patches the matching rows in the list instead of rebuilding it.
 */
#include "tools/ui/RenamerCommands.h"

#include "foundation/BigIniFile.h"
#include "foundation/TextUtils.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tools/RenameJournal.h"
#include "tools/ui/TfrmDLGRenamer.h"

#include <QLineEdit>
#include <unordered_map>

namespace kalmora {

RenamerCommands::RenamerCommands(MainContext& main, QObject* parent) : QObject(parent), main_(main) {}

void RenamerCommands::actToolsRenamerExecute()
{
    const std::vector<int> rows = main_.selectedRows();
    if (rows.empty()) {
        main_.dialogs().showMessage(QStringLiteral("Please select some files first!"));
        return;
    }
    const std::string settings = main_.state().FSettingsFile;
    std::string mask;
    try {
        TBigIniFile ini(settings);
        mask = ini.ReadString("Settings", "Renamer_Mask", "");
    } catch (const IniFileError&) {
        // Unreadable settings: start with an empty mask.
    }
    std::vector<std::string> files;
    files.reserve(rows.size());
    for (int row : rows)
        files.push_back(main_.fileList().fullPath(row));

    TfrmDLGRenamer dialog(main_.dialogs(), std::move(files), main_.window());
    dialog.setValues({toQ(mask)});
    // Set before exec, so changes reported while the dialog is open are passed on even if it is
    // then cancelled; cancelling only skips saving the mask and replacing the list.
    dialog.setFilesChangedHandler([this](FileChanges changes) { main_.filesChanged(std::move(changes)); });
    if (main_.dialogs().exec(dialog) != QDialog::Accepted)
        return;
    // A failure to save the mask is shown and goes no further, so the list is still replaced
    // below.
    try {
        // Opened again: the file may have changed while the dialog was open.
        mask = fromQ(dialog.values().mask);
        ChangeIniFile(settings, [&mask](TBigIniFile& ini) { ini.WriteString("Settings", "Renamer_Mask", mask); });
    } catch (const IniFileError& e) {
        main_.dialogs().showMessage(toQ(e.what()));
    }
    main_.replaceList(dialog.files(), ListOrigin::Renamer);
}

void RenamerCommands::actToolsUndoRenameExecute()
{
    const UndoReport report = UndoLastRename();
    // Without a journal but with problems the method goes on, so that the problems are shown in
    // the closing message.
    if (!report.hadJournal && report.problems.empty()) {
        main_.dialogs().showMessage(QStringLiteral("There is no rename to undo."));
        return;
    }
    main_.filesChanged(RenamedBack(report));
    // Rows showing renamed files show them under their old names again.
    if (!report.undone.empty()) {
        // Keyed by the new path, because that is what the rows still show; the value is the path
        // to go back to.
        std::unordered_map<std::string, std::string> oldOf;
        for (const auto& [oldPath, newPath] : report.undone)
            oldOf.emplace(newPath, oldPath);
        std::vector<FileRow> rows = main_.fileList().rows();
        bool changed = false;
        for (FileRow& row : rows)
            if (const auto it = oldOf.find(row.fullPath()); it != oldOf.end()) {
                // For "/a/b.jpg" slash is 2, giving folder "/a/" with its slash kept and name
                // "b.jpg". Without any slash, npos + 1 wraps to 0, so the folder is empty and the
                // whole string is the name.
                const size_t slash = it->second.rfind('/');
                row.folder = it->second.substr(0, slash + 1);
                row.fileName = it->second.substr(slash + 1);
                changed = true;
            }
        if (changed) {
            // Read before setRows and put back by row number, which works because the rows were
            // edited in place and kept their order and count.
            const std::vector<int> selected = main_.selectedRows();
            main_.fileList().setRows(std::move(rows));
            for (int row : selected)
                main_.setRowSelected(row, true);
        }
    }
    QString text = toQ(CountOf(report.undone.size(), "file", "files")) +
                   QStringLiteral(" renamed back to %1.")
                       .arg(report.undone.size() == 1 ? QStringLiteral("its old name") : QStringLiteral("their old names"));
    if (report.cutShort)
        text += QStringLiteral("\nThe undone rename had been cut short.");
    if (!report.problems.empty()) {
        text += QStringLiteral("\n\nCould not undo:");
        for (const std::string& problem : report.problems)
            text += QLatin1Char('\n') + toQ(problem);
    }
    main_.dialogs().showMessage(text);
}

} // namespace kalmora
