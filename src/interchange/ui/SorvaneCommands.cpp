#include "interchange/ui/SorvaneCommands.h"

#include "collection/ui/CollectionCommands.h"
#include "collection/ui/WholeListRemove.h"  // BusyScope
#include "foundation/BigIniFile.h"
#include "foundation/Paths.h"
#include "interchange/SetFile.h"
#include "interchange/SetImport.h"
#include "interchange/ui/TfrmDLGExportToSorvane.h"
#include "pictures/FileTypes.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>


namespace kalmora {
namespace {

using namespace sets;

const std::string kExport = "Export";

QString fileNameOnly(const std::string& path) { return pathToQ(collection::fileNameOf(path)); }

QString pictures(size_t n) { return n == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(n); }

QString importSummary(const SetImportCounts& c)
{
    QString text = QStringLiteral("%1 added; skipped %2 missing and %3 already in their category.")
                       .arg(pictures(c.added), pictures(c.missing), pictures(c.present));
    const auto listed = [&](const QString& what, const std::vector<std::string>& names) {
        if (names.empty())
            return;
        text += QStringLiteral("\n\n%1 %2:").arg(pictures(names.size()), what);
        for (const std::string& n : names)
            text += QLatin1Char('\n') + pathToQ(n);
    };
    listed(QStringLiteral("not added, their entries would be longer than a collection line can hold"), c.tooLong);
    listed(QStringLiteral("could not be read"), c.unreadable);
    return text;
}

} // namespace

SorvaneCommands::SorvaneCommands(MainContext& main, CollectionCommands& collections, QObject* parent)
    : QObject(parent), main_(main), collections_(collections), exportEnvironment_(&SetExportEnvironment::system)
{
}

void SorvaneCommands::actCollectionCatToSetsExecute()
{
    TfrmDLGExportToSorvane dialog(main_.dialogs(), main_.window());
    dialog.setEnvironment(exportEnvironment_());
    TBigIniFile settings(main_.state().FSettingsFile);
    SetExportFields f;
    f.setLibFile = settings.ReadString(kExport, "Sorvane_SetLibFilename", "");
    f.outputDir = settings.ReadString(kExport, "Sorvane_OutputDir", "");
    f.overwrite = settings.ReadBool(kExport, "Sorvane_Overwrite", true);
    f.generateSetLib = settings.ReadBool(kExport, "Sorvane_GenerateSetLib", true);
    f.collectionFile = collections_.collectionFile().empty()
                           ? settings.ReadString(kExport, "Sorvane_LastCollectFile", "")
                           : collections_.collectionFile();
    dialog.setFields(f);
    if (main_.dialogs().exec(dialog) != QDialog::Accepted)
        return;
    f = dialog.fields();
    try {
        // Read afresh: another window may have written the settings while the dialog was open.
        ChangeIniFile(main_.state().FSettingsFile, [&f](TBigIniFile& ini) {
            ini.WriteString(kExport, "Sorvane_SetLibFilename", f.setLibFile);
            ini.WriteString(kExport, "Sorvane_OutputDir", f.outputDir);
            ini.WriteBool(kExport, "Sorvane_Overwrite", f.overwrite);
            ini.WriteBool(kExport, "Sorvane_GenerateSetLib", f.generateSetLib);
            ini.WriteString(kExport, "Sorvane_LastCollectFile", f.collectionFile);
        });
    } catch (const IniFileError& e) {
        main_.dialogs().showMessage(QStringLiteral("The export settings were not saved: %1").arg(pathToQ(e.what())));
    }
}

void SorvaneCommands::actCollectionSetToCatExecute()
{
    if (busy_ || collections_.busy())
        return;
    BusyScope busy(busy_);
    if (collections_.collectionFile().empty()) {
        main_.dialogs().showMessage(QStringLiteral("Please load a .Kalmora file first!"));
        collections_.actFileNewExecute();
    }
    const QStringList chosen = main_.dialogs().getOpenFileNames(
        QStringLiteral("Select Set Files"), lastSetFolder_.isEmpty() ? QDir::homePath() : lastSetFolder_,
        QStringLiteral("Sorvane Set Files (*.set)"));
    if (chosen.isEmpty())
        return;
    lastSetFolder_ = QFileInfo(chosen.first()).absolutePath();

    main_.progressStart(int(chosen.size()) - 1);
    main_.progressStep(0);
    SetImportCounts total;
    std::vector<std::string> unreadableSets;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const std::string setFile = pathFromQ(chosen[i]);
        if (!FileExists(setFile)) {
            main_.pumpMessages();
            continue;
        }
        SetContents set;
        try {
            set = ReadSetFile(setFile);
        } catch (const IniFileError& e) {
            unreadableSets.push_back(e.what());
        }
        const std::string category = CategoryOfSet(set, setFile);
        collections_.addCategoryName(category);
        CollectionFile* file = collections_.collection();
        if (!category.empty() && file) {
            const QString name = fileNameOnly(setFile);
            const std::string openPath = collections_.collectionFile();
            SetImporter importer(*file, main_.state().FUseRelativePaths);
            try {
                total += importer.importSet(category, set.paths(), [&](size_t j, size_t last) {
                    main_.setStatus(QStringLiteral("Processing (%1) File [%2 of %3]").arg(name).arg(j).arg(last));
                    main_.pumpMessages();
                    // Messages ran: the collection may have been closed or replaced meanwhile.
                    return collections_.collection() == file && collections_.collectionFile() == openPath;
                });
            } catch (const IniFileError& e) {
                main_.dialogs().showMessage(
                    QStringLiteral("The collection file could not be written: %1").arg(pathToQ(e.what())));
                break;
            }
        }
        main_.progressStep(int(i));
        main_.setStatus(QStringLiteral("Processing File...") + fileNameOnly(setFile));
        main_.pumpMessages();
    }
    collections_.actFileSaveExecute();
    main_.progressStep(0);
    for (const std::string& e : unreadableSets)
        total.unreadable.push_back(e);
    main_.dialogs().showMessage(importSummary(total));
}

void SorvaneCommands::actToolsLoadSetFileExecute() { loadAsWorkingList(ListFile::Set); }

void SorvaneCommands::actToolsLoadsvBrowseAddExecute() { loadAsWorkingList(ListFile::BrowseAdd); }

void SorvaneCommands::loadAsWorkingList(ListFile kind)
{
    if (busy_)
        return;
    BusyScope busy(busy_);
    const bool isSet = kind == ListFile::Set;
    const QString chosen = main_.dialogs().getOpenFileName(
        isSet ? QStringLiteral("Open a Sorvane .Set Files") : QStringLiteral("Open a svBrowse Add Files"),
        lastSetFolder_.isEmpty() ? QDir::homePath() : lastSetFolder_,
        isSet ? QStringLiteral("Sorvane Set Files (*.set)") : QStringLiteral("Sorvane Extra's Browse Add Files (*.svBrowseAdd)"));
    if (chosen.isEmpty())
        return;
    lastSetFolder_ = QFileInfo(chosen).absolutePath();
    const std::string listFile = pathFromQ(chosen);

    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.fileList().clear();
    main_.ClearSelection();

    std::vector<std::string> paths;
    try {
        paths = isSet ? ReadSetFile(listFile).paths() : ReadBrowseAddFile(listFile);
    } catch (const IniFileError& e) {
        main_.dialogs().showMessage(QStringLiteral("The file could not be read: %1").arg(pathToQ(e.what())));
    }
    main_.progressStart(int(paths.size()) - 1);
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (!path.empty() && FileExists(path)) {
            FileRow row;
            row.fileName = collection::fileNameOf(path);
            row.folder = collection::folderOf(path);
            row.type = FileTypeDescription(LowerAscii(ExtractFileExt(path)));
            row.icon = 4;
            main_.fileList().append(std::move(row));
        }
        main_.progressStep(int(i));
        main_.setStatus(QStringLiteral("Collateing files from set file.... %1").arg(i));
        main_.pumpMessages();
    }

    // The new-list steps, but with no row selected and the index at 0 even for no rows.
    main_.state().FCurrentIndex = 0;
    main_.NewListContract(false);
    main_.ClearSelection();
    main_.setStatus(QStringLiteral("Set Load Sucessful of ") + fileNameOnly(listFile));
    main_.pumpMessages();
}

} // namespace kalmora
