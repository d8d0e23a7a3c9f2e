#include "tools/ui/ListSourceCommands.h"

#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "tools/TextList.h"
#include "tools/ui/ListSourceProgress.h"

namespace kalmora {

ListSourceCommands::ListSourceCommands(MainContext& main, QObject* parent) : QObject(parent), main_(main) {}

void ListSourceCommands::actToolsLoadListFileExecute()
{
    const QString file = main_.dialogs().getOpenFileName(QStringLiteral("Load a text file into the file list"),
                                                         pathToQ(main_.state().FLastBrowsedPath),
                                                         QStringLiteral("Text Files (*.txt)"));
    if (file.isEmpty())
        return;
    // Read first: a file that cannot be read leaves the working list as it was.
    std::vector<std::string> lines;
    std::string error;
    if (!ReadTextList(pathFromQ(file), lines, error)) {
        main_.dialogs().showMessage(toQ(error));
        return;
    }
    main_.showViewPage(ViewPage::List);
    main_.SyncViewStyleButtons();
    main_.ClearSelection();
    main_.fileList().clear();

    std::vector<FileRow> rows;
    rows.reserve(lines.size());
    ListSourceProgress progress(main_, int(lines.size()) - 1);
    FileRow row;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (RowOfExistingFile(lines[i], 6, row))
            rows.push_back(row);
        progress.step(int(i), QStringLiteral("Collateing files from text file.... "));
    }
    main_.fileList().setRows(std::move(rows));
    main_.NewListContract(false);
    main_.setStatus(QStringLiteral("Completed Text File Load"));
    main_.progressDone();
    main_.pumpMessages();
}

void ListSourceCommands::actToolsSaveListToFileExecute()
{
    const QString file = main_.dialogs().getSaveFileName(QStringLiteral("Save file list to a text file"),
                                                         pathToQ(main_.state().FLastBrowsedPath),
                                                         QStringLiteral("Text Files (*.txt)"), QStringLiteral("txt"));
    if (file.isEmpty())
        return;
    const FileList& list = main_.fileList();
    std::vector<std::string> paths;
    paths.reserve(size_t(list.count()));
    ListSourceProgress progress(main_, list.count() - 1);
    for (int i = 0; i < list.count(); ++i) {
        paths.push_back(list.fullPath(i));
        progress.step(i, QStringLiteral("Processing... "));
    }
    std::string error;
    if (!WriteTextList(pathFromQ(file), paths, error))
        main_.dialogs().showMessage(toQ(error));
    main_.progressDone();
}

} // namespace kalmora
