/*
 * Takes the listed pictures out of a category in a loop on the calling thread, pumping messages as
 * it goes, and uses the session's generation to notice that the collection changed under it.
 */
#include "collection/ui/WholeListRemove.h"

#include "collection/ui/CollectionSession.h"
#include "foundation/Paths.h"
#include "workspace/MainContext.h"

#include <optional>

namespace kalmora {

void RemoveWholeList(MainContext& main, CollectionSession& session, const std::string& category)
{
    const unsigned generation = session.generation();

    // Copied up front, because the messages pumped below may change the file list.
    std::vector<std::string> paths;
    for (const FileRow& r : main.fileList().rows())
        paths.push_back(r.fullPath());

    main.progressStart(int(paths.size()) - 1);
    main.pumpMessages();
    main.setStatus(QStringLiteral("Working...."));

    std::optional<CategoryRemover> remover;
    // If the read fails, remover stays empty, and both the loop and the write are skipped.
    session.read([&] { remover.emplace(*session.store(), category); });
    for (size_t i = 0; i < paths.size() && remover; ++i) {
        if (!FileExists(paths[i]))
            continue;
        remover->remove(paths[i]);
        main.setStatus(QStringLiteral("Removeing.... ") + pathToQ(collection::fileNameOf(paths[i])));
        main.progressStep(int(i));
        main.pumpMessages();
        // The collection was closed or replaced meanwhile: its store is gone, stop here.
        if (session.generation() != generation)
            break;
    }
    // Checked again so that changes prepared for one collection are not flushed after another has
    // replaced it.
    if (session.generation() == generation && remover)
        session.write([&] { remover->flush(); });
    main.progressDone();
}

} // namespace kalmora
